#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// How one terminal is told to do things, looked up once (from terminfo for
// a real terminal). An empty string is a thing the terminal cannot do.
struct TerminalCodes {
  std::function<std::string(int row, int col)> move;  // rows and columns from 0
  std::string cursor_left;                            // one column, on the same row
  std::string clear;                                  // blank screen, cursor at the top left
  std::string clear_to_end_of_row;                    // from the cursor, in the terminal's own colours
  std::string normal;                                 // no attributes, the terminal's own colours
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string enter_line_drawing;  // the terminal's alternate character set
  std::string exit_line_drawing;
  std::array<std::string, 16> foreground{};  // by screen colour
  std::array<std::string, 8> background{};   // by screen colour
  // The colours of what is drawn outside the screen model (notes, the
  // message line): curses' own first pair, white on black, where the
  // terminal has colours.
  std::string plain_colours;
  std::string show_cursor;
  std::string hide_cursor;
  std::string bell;
  // Automatic margins without the delayed wrap: a character in the bottom
  // right corner would scroll the whole screen up.
  bool last_cell_scrolls = false;
  // Erasing fills with the colours in force, not the terminal's own.
  bool erase_keeps_colours = false;
};

// One character cell as it is drawn: screen colours (0..15 on 0..7), the
// bold that 8-colour terminals need for the bright half, and with
// `line_drawing` a byte of the terminal's alternate character set.
struct Glyph {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool bold = false;
  bool blink = false;
  bool line_drawing = false;
  bool operator==(const Glyph&) const = default;
};

// The bytes that bring a terminal from what it shows to what is wanted,
// gathered in one buffer so that a present goes out in a single write.
// It remembers where the terminal's cursor is and which attributes are in
// force, so a cell costs only what differs from the one before it: no
// move after a neighbour, no colour that is already set, and a reset only
// where bold or blinking has to end.
class TerminalOutput {
 public:
  explicit TerminalOutput(TerminalCodes codes) : codes_(std::move(codes)) {}

  // The terminal's size: writing its last column leaves the cursor in a
  // place only an absolute move can be trusted from.
  void set_size(int rows, int cols);
  // Rows and columns from 1.
  void put(int row, int col, const Glyph& glyph);
  // Text outside the screen model (notes, the message line) in the plain
  // colours, or in reverse video as a bar.
  void text(int row, int col, std::string_view text, bool reverse = false);
  // Blanks a row of the terminal from `col` on, in the plain colours.
  void clear_row_from(int row, int col);
  void move(int row, int col);
  // Whether writing `glyph` at (row, col) would cost only its character:
  // the cursor is there and the glyph's attributes are in force.
  bool continues(int row, int col, const Glyph& glyph) const;
  void clear_screen();
  // Back to the terminal's own colours and no attributes.
  void reset();
  void show_cursor(bool shown);
  void bell();
  // Something else wrote to the terminal: position and attributes are
  // no longer known.
  void forget();
  // Bytes of another kind (a picture) that leave the cursor and the
  // attributes as they found them, in the same write as the rest.
  void pass_through(std::string_view bytes) { out_ += bytes; }

  const std::string& bytes() const { return out_; }
  void clear_bytes() { out_.clear(); }

 private:
  static constexpr int kOwnColour = -1;    // the terminal's own
  static constexpr int kPlainColour = -2;  // TerminalCodes::plain_colours
  struct Attributes {
    int fg = kOwnColour;
    int bg = kOwnColour;
    bool bold = false;
    bool blink = false;
    bool line_drawing = false;
    bool reverse = false;
    bool operator==(const Attributes&) const = default;
  };

  void set_attributes(const Glyph& glyph);
  void set_plain(bool reverse);
  void advance(int col);
  const std::string& absolute_move(int row, int col);

  TerminalCodes codes_;
  std::string out_;
  int rows_ = 25;
  int cols_ = 80;
  int row_ = 0;  // where the cursor is, from 1; 0 when not known
  int col_ = 0;
  std::optional<Attributes> attributes_;  // empty when not known
  // Absolute moves made so far, by place: working them out from the
  // terminal's description each time is the dearest part of a move.
  static constexpr int kMovesKeptRows = 32;
  static constexpr int kMovesKeptCols = 128;
  std::vector<std::string> moves_ = std::vector<std::string>(kMovesKeptRows * kMovesKeptCols);
  std::string move_;  // one beyond those
};

// Appends the UTF-8 bytes of one character.
void append_utf8(std::string& out, char32_t ch);
int utf8_length(char32_t ch);

}  // namespace pelm
