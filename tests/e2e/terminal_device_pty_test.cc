// The terminal device drawing on a pseudo-terminal: what it sends for a
// change, and in how many writes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <optional>
#include <string>

#include "system/signal_watch.h"
#include "terminal/device.h"
#include "support/terminal_pty.h"

namespace pelm {
namespace {

// The cells are looked for as UTF-8 bytes, which the device sends only in
// a UTF-8 locale: the tests take one, whatever locale they were started in
// (a fresh machine may have none), and give the old one back.
class Utf8Locale {
 public:
  Utf8Locale() {
    if (const char* value = std::getenv("LC_ALL")) old_ = value;
    ::setenv("LC_ALL", "C.UTF-8", 1);
  }
  ~Utf8Locale() {
    if (old_) {
      ::setenv("LC_ALL", old_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
    std::setlocale(LC_CTYPE, "");
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  std::optional<std::string> old_;
};

struct DeviceOnPty : ::testing::Test {
  Utf8Locale locale;  // before the device, which reads it
  SignalWatch signals;
  testing::TerminalPty pty;
  TerminalDevice device{signals, pty.streams()};
  Screen screen;

  // What one present sent, and in how many write calls where the kernel
  // counts them (-1 where it does not).
  struct Sent {
    std::string bytes;
    long writes = -1;
  };
  Sent present() {
    const auto before = testing::writes_of_this_thread();
    device.present(screen);
    const auto after = testing::writes_of_this_thread();
    Sent sent{pty.take_received()};
    if (before && after) sent.writes = static_cast<long>(after->calls - before->calls);
    return sent;
  }
  void expect_writes(const Sent& sent, long writes) {
    if (sent.writes >= 0) {
      EXPECT_EQ(sent.writes, writes);
    }
  }
};

TEST_F(DeviceOnPty, SendsOnlyTheCellsThatChangedInOneWrite) {
  pty.take_received();  // the terminal set up
  const Sent whole = present();
  // A new page: every cell. It is handed over in one write too, but a page
  // is more than the pty holds at once, so the kernel may take it in parts
  // when the reader falls behind; the count is checked on the small change.
  EXPECT_GE(whole.bytes.size(), 2000u);

  screen.text.at(10, 40) = Cell{'X', 14, 1, false};
  const Sent one = present();
  EXPECT_NE(one.bytes.find('X'), std::string::npos);
  // A move, a foreground, a background and the character: no reset after
  // it, nothing else sent again.
  EXPECT_LT(one.bytes.size(), 32u) << one.bytes;
  expect_writes(one, 1);

  const Sent same = present();
  EXPECT_EQ(same.bytes, "");
  expect_writes(same, 0);
  screen.text.at(10, 40) = Cell{'X', 14, 1, false};  // written, but as it was
  EXPECT_EQ(present().bytes, "");
}

// Between two changes close together on a row, the unchanged cells are
// written again: cheaper than a move over them.
TEST_F(DeviceOnPty, AShortGapIsWrittenRatherThanMovedOver) {
  present();
  screen.text.at(10, 10).ch = 'a';
  screen.text.at(10, 12).ch = 'b';
  screen.text.at(10, 40).ch = 'c';
  const Sent sent = present();
  EXPECT_NE(sent.bytes.find("a b"), std::string::npos) << sent.bytes;
  EXPECT_EQ(sent.bytes.find("b    "), std::string::npos) << sent.bytes;  // a long gap is moved over
}

// The presenter trusts the model's marks: a cell changed behind them is not
// looked at, so a present costs what changed, not the page.
TEST_F(DeviceOnPty, LooksOnlyAtTheCellsTheModelMarks) {
  present();
  screen.text.at(3, 3).ch = 'q';
  screen.text.forget_changes();
  EXPECT_EQ(present().bytes, "");
  screen.text.at(3, 4).ch = 'r';
  const Sent sent = present();
  EXPECT_NE(sent.bytes.find('r'), std::string::npos);
  EXPECT_EQ(sent.bytes.find('q'), std::string::npos);
}

// A map row painted as the acquisition screen paints it, in one present:
// the colours change only between cells that differ, and it all goes out
// in a single write.
TEST_F(DeviceOnPty, ABurstOfCellsGoesOutInOneWrite) {
  present();
  for (int col = 2; col <= 21; ++col) screen.text.at(5, col) = Cell{0xDB, static_cast<std::uint8_t>(col / 4), 0, false};
  const Sent burst = present();
  expect_writes(burst, 1);
  std::size_t blocks = 0;
  for (std::size_t at = 0; (at = burst.bytes.find("\xE2\x96\x88", at)) != std::string::npos; at += 3) ++blocks;
  EXPECT_EQ(blocks, 20u);
  // One move, and five colours of two to four bytes each at most.
  EXPECT_LT(burst.bytes.size(), 20u * 3 + 10 + 5 * 12) << burst.bytes;
}

// Entering graphics mode draws the other page in full, even though its
// marks were forgotten while it was not on show.
TEST_F(DeviceOnPty, AnotherPageIsDrawnInFull) {
  present();
  screen.overlay.at(1, 1).ch = 'G';
  screen.overlay.forget_changes();
  screen.bitmap.forget_changes();
  screen.mode = ScreenMode::kGraphics;
  const Sent graphics = present();
  EXPECT_NE(graphics.bytes.find('G'), std::string::npos);
  EXPECT_NE(graphics.bytes.find("\xE2\xA0\x80"), std::string::npos);  // a blank braille cell
}

// On 25 rows the message bar lies over the last row. While it stays, a
// present sends only what changed above it; a change under it waits for
// the bar to go.
TEST_F(DeviceOnPty, ABarThatStaysIsNotDrawnAgain) {
  screen.message = "the sensor sent nothing";
  screen.messages = 1;
  EXPECT_NE(present().bytes.find("the sensor sent nothing"), std::string::npos);

  screen.text.at(1, 1).ch = 'a';
  screen.text.at(25, 1).ch = 'z';
  const Sent above = present();
  EXPECT_NE(above.bytes.find('a'), std::string::npos) << above.bytes;
  EXPECT_EQ(above.bytes.find('z'), std::string::npos) << above.bytes;
  EXPECT_EQ(above.bytes.find("the sensor"), std::string::npos) << above.bytes;
  EXPECT_LT(above.bytes.size(), 32u) << above.bytes;

  screen.message.clear();
  screen.messages = 2;
  const Sent gone = present();
  EXPECT_NE(gone.bytes.find('z'), std::string::npos) << gone.bytes;
  EXPECT_EQ(gone.bytes.find("the sensor"), std::string::npos) << gone.bytes;
}

}  // namespace
}  // namespace pelm
