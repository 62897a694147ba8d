/*
 * Checks the station screen's text helpers without a console: counting part ids on, typing them,
 * turning UTF-8 into the screen's code page, wrapping lines and building the block letters. Each
 * test calls the helpers directly on literal input and shares no state with the others. Expected
 * bytes above 0x7F are code page bytes, not UTF-8: \xF8 is the degree sign, \xF1 plus-minus, \xDB
 * a full block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_screen/big_word.h"
#include "station_screen/part_ids.h"
#include "station_screen/screen_text.h"

namespace pelm {
namespace {

// Leading zeros hold the width until the number outgrows it: "S-0099" gives "S-0100", but "99"
// gives "100". Digits must stand at the very end, so "B-09-3" leaves 09 alone, and "12a" gives an
// empty id.
TEST(NextPartId, CountsOnFromTheTrailingNumberAsWideAsItWas) {
  const struct {
    const char* id;
    const char* next;
  } cases[] = {
      {"S-0099", "S-0100"}, {"A9", "A10"}, {"7", "8"},     {"99", "100"},     {"B-09-3", "B-09-4"},
      {"X-1999", "X-2000"}, {"0", "1"},    {"part", ""},   {"12a", ""},       {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(next_part_id(c.id), c.next) << c.id;
}

TEST(PartIdEntry, TakesPrintableCharactersUpToItsLengthAndBackspace) {
  PartIdEntry entry;
  // Of the seven keys only A, - and 7 are kept: the space, the control character and the codes
  // beyond ASCII are dropped.
  for (const Key key : {Key{'A'}, Key{' '}, Key{1}, Key{'-'}, Key{0x1000C}, Key{200}, Key{'7'}}) entry.take(key);
  EXPECT_EQ(entry.text(), "A-7");
  EXPECT_TRUE(entry.take(kKeyBackspace));
  EXPECT_TRUE(entry.take(kKeyDelete));
  EXPECT_EQ(entry.text(), "A");
  // False leaves the key to the caller: Enter and Esc (27) end the typing and are not part of it.
  EXPECT_FALSE(entry.take(kKeyEnter));
  EXPECT_FALSE(entry.take(27));
  for (int i = 0; i < 40; ++i) entry.take('z');
  EXPECT_EQ(entry.text().size(), PartIdEntry::kLongest);
  entry.clear();
  EXPECT_TRUE(entry.take(kKeyBackspace)) << "nothing to take back is still typing";
  EXPECT_EQ(entry.text(), "");
}

TEST(ScreenText, ShowsWhatTheCodePageHasAndNothingThatDrivesTheTerminal) {
  // Malformed input costs one question mark for each byte, while a well-formed character the code
  // page lacks costs one in all: the cut "\xE2\x82" gives two, the whole "\xE2\x82\xAC" one. The
  // NUL case needs its explicit length, or the string would end before it.
  const struct {
    std::string utf8;
    std::string shown;
  } cases[] = {
      {"edge angle 7.2\u00b0, limit \u00b13\u00b0", "edge angle 7.2\xF8, limit \xF1" "3\xF8"},
      {"rows 9\u201312", "rows 9-12"},
      {"\x1b[31mred\x07", "?[31mred?"},
      {"tab\there\x7f", "tab?here?"},
      {"\xC3\xA9t\xC3\xA9", "\x82t\x82"},            // é
      {"\xE2\x82\xAC", "?"},                          // €: not in the code page
      {"\xC0\xAF", "??"},                             // an overlong slash
      {"\xED\xA0\x80", "???"},                        // a surrogate
      {"cut \xE2\x82", "cut ??"},                     // cut short
      {"\xF0\x9F\x98\x80!", "?!"},                    // beyond the first plane
      {std::string("nul\0", 4), "nul?"},
  };
  for (const auto& c : cases) EXPECT_EQ(screen_text(c.utf8), c.shown) << c.utf8;
}

TEST(ScreenText, WrapsAtSpacesAndCutsWhatIsLongerThanALine) {
  EXPECT_EQ(wrapped("contact area 0.312 sq in, 31 % below the reference's 0.452", 20, 2),
            (std::vector<std::string>{"contact area 0.312", "  sq in, 31 % below", "  the reference's", "  0.452"}));
  // The indent counts towards the width: after "abcd" only three letters fit behind the blank.
  EXPECT_EQ(wrapped("abcdefghij klm", 4, 1), (std::vector<std::string>{"abcd", " efg", " hij", " klm"}));
  EXPECT_EQ(wrapped("  two  spaces ", 40, 2), std::vector<std::string>{"two spaces"});
  EXPECT_TRUE(wrapped("", 10, 2).empty());
  EXPECT_EQ(fitted("abc", 5), "abc  ");
  EXPECT_EQ(fitted("abcdef", 5), "abcde");
}

TEST(BigWord, EachVerdictLetterHasAShapeOfItsOwn) {
  EXPECT_EQ(big_width("PASS"), 4 * kBigLetterColumns + 3 * kBigGapColumns);
  const BigRows pass = big_word("PASS"), fail = big_word("FAIL");
  std::vector<BigRows> letters;
  for (const char* letter : {"P", "A", "S", "F", "I", "L"}) {
    const BigRows big = big_word(letter);
    for (const std::string& row : big) {
      EXPECT_EQ(static_cast<int>(row.size()), kBigLetterColumns);
      EXPECT_EQ(row.find_first_not_of(std::string("\xDB ", 2)), std::string::npos);
    }
    EXPECT_NE(big, big_word(" ")) << letter << " has no shape";
    // Comparing with the letters before it is enough to cover each pair once.
    for (const BigRows& other : letters) EXPECT_NE(big, other) << letter;
    letters.push_back(big);
  }
  for (std::size_t row = 0; row < pass.size(); ++row) {
    EXPECT_EQ(static_cast<int>(pass[row].size()), big_width("PASS"));
    EXPECT_EQ(pass[row].substr(0, kBigLetterColumns), big_word("P")[row]);
    // L starts one gap after the end of "FAI", as big_width counts gaps only between letters.
    EXPECT_EQ(fail[row].substr(big_width("FAI") + kBigGapColumns), big_word("L")[row]);
  }
}

}  // namespace
}  // namespace pelm
