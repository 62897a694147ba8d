/*
 * Checks the exact bytes of the request and then how replies are read, with fixed strings in place
 * of a terminal. The table runs through whole, missing, refused, malformed and cut replies, and
 * compares the three results separately, because one reply can be good while another is absent.
 */
#include "terminal/query.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

// The colours by their hex name, the palette by colour 3, and the device
// attributes last.
TEST(TerminalQuery, AsksForColorsByItsHexNameAndForAColourOfThePalette) {
  EXPECT_EQ(colors_query(), "\033P+q636f6c6f7273\033\\\033]4;3;?\033\\\033[c");
}

TEST(TerminalQuery, ReadsTheAnswerAndKnowsWhenTheTerminalHasSaidAll) {
  // Appended where the terminal is to count as finished; rows without it expect complete to be
  // false.
  const std::string attributes = "\033[?64;1;2;6;22c";
  struct Case {
    const char* name;
    std::string received;
    bool complete;
    std::optional<int> colors;
    // Defaults to false, so rows about the number of colours can leave it out.
    bool palette = false;
  } cases[] = {
      {"the palette, by ST", "\033]4;3;rgb:cdcd/cdcd/0000\033\\" + attributes, true, std::nullopt, true},
      {"the palette, by BEL", "\033]4;3;rgb:cdcd/cdcd/0000\a" + attributes, true, std::nullopt, true},
      {"the palette cut short", "\033]4;3;rgb:cdcd/cd", false, std::nullopt, false},
      {"another colour's answer", "\033]4;5;rgb:cdcd/0000/cdcd\033\\" + attributes, true, std::nullopt, false},
      {"both", "\033P1+r636f6c6f7273=323536\033\\\033]4;3;rgb:cd/cd/00\033\\" + attributes, true, 256, true},
      {"256 colours", "\033P1+r636f6c6f7273=323536\033\\" + attributes, true, 256},
      {"the answer alone", "\033P1+r636f6c6f7273=3136\033\\", false, 16},
      {"no XTGETTCAP: only the attributes", attributes, true, std::nullopt},
      {"not known to the terminal", "\033P0+r636f6c6f7273\033\\" + attributes, true, std::nullopt},
      {"not a number", "\033P1+r636f6c6f7273=78\033\\" + attributes, true, std::nullopt},
      {"odd hex", "\033P1+r636f6c6f7273=323\033\\" + attributes, true, std::nullopt},
      {"cut short", "\033P1+r636f6c6f7273=3235", false, std::nullopt},
      {"nothing yet", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The values are hex of decimal digits: 3136 is "16", which counts even before the attributes
    // come. 78 is "x", valid hex but no digit, so it gives no number.
    const QueryAnswers answers = read_query_answers(c.received);
    EXPECT_EQ(answers.complete, c.complete) << c.name;
    EXPECT_EQ(answers.colors, c.colors) << c.name;
    EXPECT_EQ(answers.palette, c.palette) << c.name;
  }
}

}  // namespace
}  // namespace pelm
