#include "terminal/message_line.h"

#include <gtest/gtest.h>

#include <string>

namespace pelm {
namespace {

// Moves read as "<row,col>" and a blanked row as "<el>", so the rows a
// message went to show in the bytes.
TerminalCodes readable_codes() {
  TerminalCodes codes;
  codes.move = [](int row, int col) { return "<" + std::to_string(row + 1) + "," + std::to_string(col + 1) + ">"; };
  codes.normal = "<0>";
  codes.reverse = "<rev>";
  codes.clear_to_end_of_row = "<el>";
  return codes;
}

bool has(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }

struct MessageLineTest : ::testing::Test {
  TerminalOutput out{readable_codes()};
  MessageLine line;
  Screen screen;

  // The message as the next present takes it, painted on `lines` rows.
  std::string paint(const std::string& text, int lines) {
    if (text != screen.message) {
      screen.message = text;
      ++screen.messages;
    }
    line.take(screen);
    out.set_size(lines, kTextCols);
    line.paint(out, lines, kTextCols, true);
    std::string bytes = out.bytes();
    out.clear_bytes();
    return bytes;
  }
};

// Words of six columns each, 13 to a row of 80.
std::string words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "word" + std::to_string(i % 10) + " ";
  return text;
}
std::string long_words() { return words(33); }  // three rows

TEST_F(MessageLineTest, KeepsToTheRowsBelowTheScreenWhereTheTerminalHasThem) {
  struct Case {
    const char* name;
    int lines;
    std::string text;
    int rows_over;
    std::string first_row, row_before;  // moves to the message's first row and the one above it
  } cases[] = {
      {"one row below", 26, "the sensor sent nothing", 0, "<26,", "<25,"},
      {"three rows below, three rows", 28, long_words(), 0, "<26,", "<25,"},
      {"no row below: over the last row", 25, "the sensor sent nothing", 1, "<25,", "<24,"},
      {"one row below, two rows: one over", 26, words(20), 1, "<25,", "<24,"},
      {"no row below, three rows: two over at most", 25, long_words(), 2, "<24,", "<23,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageLine fresh;
    line = fresh;
    const std::string bytes = paint(c.text, c.lines);
    EXPECT_EQ(line.rows_over(), c.rows_over);
    EXPECT_TRUE(has(bytes, c.first_row) && !has(bytes, c.row_before)) << testing::PrintToString(bytes);
    EXPECT_TRUE(line.as_drawn());
  }
}

TEST_F(MessageLineTest, AMessageCutToItsRowsEndsInAMark) {
  const std::string bytes = paint(long_words(), 25);
  EXPECT_TRUE(has(bytes, "...")) << bytes;
  EXPECT_FALSE(has(bytes, "word9 word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 \n")) << bytes;
}

// A key sends a message that covers the screen back to the rows below:
// with none, it goes, and the rows it covered are to be painted again.
TEST_F(MessageLineTest, AfterAKeyItKeepsToTheRowsBelow) {
  paint("the sensor sent nothing", 25);
  EXPECT_TRUE(line.dismiss());
  EXPECT_FALSE(line.as_drawn());
  const std::string bytes = paint("the sensor sent nothing", 25);
  EXPECT_FALSE(has(bytes, "the sensor")) << bytes;
  EXPECT_EQ(line.rows_over(), 0);
  EXPECT_FALSE(line.dismiss()) << "nothing over the screen any more";

  // The same words said again are a new message, over the screen again.
  ++screen.messages;
  line.take(screen);
  EXPECT_FALSE(line.as_drawn());
  line.paint(out, 25, kTextCols, true);
  EXPECT_EQ(line.rows_over(), 1);
}

TEST_F(MessageLineTest, AShorterMessageBlanksTheRowsTheLongerOneTook) {
  paint(words(20), 28);  // two of the three rows below
  const std::string bytes = paint("short", 28);
  EXPECT_TRUE(has(bytes, "<26,1>short")) << bytes;
  EXPECT_TRUE(has(bytes, "<27,1><el>")) << bytes;
  EXPECT_FALSE(has(bytes, "<28,1><el>")) << "the long one took only two rows below: " << bytes;
  // After a clear the terminal holds none of it: nothing to blank.
  line.cleared();
  EXPECT_FALSE(line.as_drawn());
  EXPECT_FALSE(has(paint("", 28), "<el>"));
}

// Outside text goes out with no control the terminal would obey, and
// with nothing beyond ASCII where the locale is not UTF-8.
TEST_F(MessageLineTest, ControlsAndBytesTheTerminalCannotShowAreQuestionMarks) {
  screen.message = "a\033]52;c;eA==\007b \xC3\xA9";
  ++screen.messages;
  line.take(screen);
  line.paint(out, 26, kTextCols, false);
  EXPECT_TRUE(has(out.bytes(), "a?]52;c;eA==?b ??")) << out.bytes();
  out.clear_bytes();
  line.cleared();
  line.paint(out, 26, kTextCols, true);
  EXPECT_TRUE(has(out.bytes(), "b \xC3\xA9")) << out.bytes();
}

}  // namespace
}  // namespace pelm
