#include "terminal/query.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(TerminalQuery, AsksForColorsByItsHexName) { EXPECT_EQ(colors_query(), "\033P+q636f6c6f7273\033\\"); }

TEST(TerminalQuery, ReadsTheAnswerAndKnowsWhenTheTerminalHasSaidAll) {
  const std::string attributes = "\033[?64;1;2;6;22c";
  struct Case {
    const char* name;
    std::string received;
    bool complete;
    std::optional<int> colors;
  } cases[] = {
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
    const QueryAnswers answers = read_query_answers(c.received);
    EXPECT_EQ(answers.complete, c.complete) << c.name;
    EXPECT_EQ(answers.colors, c.colors) << c.name;
  }
}

}  // namespace
}  // namespace pelm
