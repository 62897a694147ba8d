#pragma once

#include <string>

#include "screen/screen.h"
#include "terminal/output.h"

namespace pelm {

// The message line of the terminal presenter: plain words outside the
// 80 x 25 screen, on the rows below it where the terminal has them. Where
// it needs more rows than those, it also covers the screen's last rows
// (two at most) until the next key, after which it keeps to the rows
// below.
class MessageLine {
 public:
  // Takes the message of the model about to be painted.
  void take(const Screen& screen);
  // Whether the terminal shows the message as it should be shown now, so
  // that painting it again would change nothing.
  bool as_drawn() const;
  // Draws it on a terminal of `lines` x `cols`, whose characters beyond
  // ASCII are UTF-8 where `unicode`; rows below the screen that an older,
  // longer message took are blanked.
  void paint(TerminalOutput& out, int lines, int cols, bool unicode);
  // A key was read: from now on the message keeps to the rows below. True
  // where it covered rows of the screen, which are to be painted again.
  bool dismiss();
  // The terminal was cleared, and the message with it.
  void cleared() { rows_below_ = -1; }
  // Rows of the screen it covers as last drawn, counted from the bottom.
  int rows_over() const { return rows_over_; }

 private:
  std::string text_;               // of the last model taken
  unsigned long number_ = 0;       // its Screen::messages
  unsigned long painted_ = 0;      // the number last drawn
  int rows_below_ = -1;            // rows below the screen that show it; -1 after a clear
  unsigned long dismissed_ = 0;    // drawn over the screen no more after a key
  int rows_over_ = 0;              // screen rows it covers now
  bool covered_ = false;           // it may cover screen rows (not dismissed) as last drawn
};

}  // namespace pelm
