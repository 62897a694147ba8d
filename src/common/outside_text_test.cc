/*
 * Tests the escaping of outside text in three ways: a table of exact results, a sweep over every
 * byte value that checks only what must not remain, and texts of several lines. The table also
 * escapes each result twice, since a second pass must change nothing.
 */
#include "common/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pelm {
namespace {

using namespace std::string_literals;

TEST(EscapeControls, EveryControlIsSpeltOutAndOtherTextStays) {
  // The fields are std::string so that a NUL can be part of a case. Literals such as "\xc2\x9b"
  // "31m" are split because a hex escape would otherwise swallow the digits that follow.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/dev/ttyUSB0 Prolific", "/dev/ttyUSB0 Prolific"},
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                              // CSI: clear the screen
      {"\x1b]52;c;cGVsbQ==\x07", "\\x1b]52;c;cGVsbQ==\\x07"},            // OSC 52: a clipboard write
      {"\x1b]0;title\x1b\\", "\\x1b]0;title\\x1b\\"},                    // ended by ST
      {"a\nb\rc\td\x7f", "a\\x0ab\\x0dc\\x09d\\x7f"},
      {"\0x"s, "\\x00x"},
      {"\xc2\x9b" "31m \xc2\x9d" "52;c;x \xc2\x80 \xc2\x9f", "\\u009b31m \\u009d52;c;x \\u0080 \\u009f"},
      {"\x9b" "2J \x9d", "\\x9b2J \\x9d"},                               // C1 as a lone byte
      {"M\xc3\xbcller \xc2\xa0\xc2\xb5 \xe2\x82\xac \xf0\x9f\x98\x80", "M\xc3\xbcller \xc2\xa0\xc2\xb5 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc0\x9b \xe0\x82\x9b", "\\xc0\\x9b \\xe0\\x82\\x9b"},           // overlong forms of CSI
      {"\xed\xa0\x80 \xf4\x90\x80\x80 \xff", "\\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xff"},
      {"end \xc2", "end \\xc2"},                                          // cut short
      {"\xe2\x82", "\\xe2\\x82"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(escape_controls(c.text), c.shown);
    EXPECT_EQ(escape_controls(escape_controls(c.text)), c.shown) << "escaping twice";
  }
}

TEST(EscapeControls, NoByteThatATerminalTakesAsAControlIsLeft) {
  std::string every;
  for (int a = 0; a < 256; ++a) {
    every += static_cast<char>(a);
    // b takes 0x80, 0x9F and 0xBE: both ends of the C1 range and one continuation byte above it.
    for (int b = 0x80; b < 0xC0; b += 0x1F) every += {static_cast<char>(a), static_cast<char>(b)};
  }
  const std::string shown = escape_controls(every);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << "at " << i;
    if (byte == 0xC2) {
      // If C2 were the last byte, shown[i + 1] would be the terminating NUL and the check would
      // fail as it should.
      ASSERT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0) << "a C1 control at " << i;
    }
    // Bytes 80 to 9F are legitimate inside a longer sequence, so one is faulted only when no byte
    // of 80 or above precedes it.
    ASSERT_FALSE(byte >= 0x80 && byte < 0xA0 && (i == 0 || static_cast<unsigned char>(shown[i - 1]) < 0x80))
        << "a lone C1 byte at " << i;
  }
}

TEST(EscapeControls, LinesOfStandardErrorKeepTheirLineEndsOnly) {
  // The CR of a CR LF pair is escaped; only the LF stays.
  EXPECT_EQ(escape_controls_keeping_lines("pelm: \x1b[31mred\npelm: two\r\n"), "pelm: \\x1b[31mred\npelm: two\\x0d\n");
  EXPECT_EQ(escape_controls_keeping_lines("no end \x07"), "no end \\x07");
  EXPECT_EQ(escape_controls_keeping_lines(""), "");
}

}  // namespace
}  // namespace pelm
