/*
 * Runs wrap_words over a table of texts and widths, comparing whole line lists.
 */
#include "screen/text_wrap.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

// "one  two" at 4 is cut at its second space; trimming both sides of the cut leaves no empty line
// between the words.
TEST(WrapWords, BreaksAtSpacesAndCutsOnlyWhatCannotBreak) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {}},
      {"short", 10, {"short"}},
      {"exactly10!", 10, {"exactly10!"}},
      {"one two three", 7, {"one two", "three"}},
      {"one  two", 4, {"one", "two"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a /dev/serial/by-id", 8, {"a", "/dev/ser", "ial/by-i", "d"}},
      {"words", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

}  // namespace
}  // namespace pelm
