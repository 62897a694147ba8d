/*
 * Checks refusals and variant choice against the real terminfo database, so the results depend on
 * which descriptions the machine has. The two variant tests skip themselves when xterm-16color is
 * absent, while the refusal test runs regardless. Refusals are matched by fragments of their text,
 * which ties these tests to the wording in the messages.
 */
#include "terminal/check.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(TerminalCheck, TerminalsThatCannotBeDrivenAreRefusedWithWhatToDo) {
  struct Case {
    std::string type;
    std::string says;  // empty: accepted
  } cases[] = {
      {"", "TERM is not set"},
      {"dumb", "TERM=dumb cannot move the cursor"},
      {"no-such-terminal-type", "install ncurses-term"},
      {"xterm-256color", ""},
      {"vt100", ""},
      {"linux", ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = terminal_refusal(c.type);
    if (c.says.empty()) {
      EXPECT_FALSE(refusal.has_value()) << c.type << ": " << refusal.value_or("");
      continue;
    }
    // Stops the test when there is no refusal, since the checks below dereference it.
    ASSERT_TRUE(refusal.has_value()) << c.type;
    EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("TERM=xterm-256color"), std::string::npos) << *refusal;  // a type to set
  }
}

TEST(TerminalCheck, AnXtermThatSaysMoreIsDrivenByItsRicherDescription) {
  if (!terminal_entry("xterm-16color")) GTEST_SKIP() << "ncurses-term is not installed";
  const std::optional<TerminalEntry> xterm = terminal_entry("xterm");
  ASSERT_TRUE(xterm.has_value());
  EXPECT_EQ(xterm->colors, 8);
  EXPECT_EQ(richer_type("xterm", 256), "xterm-256color");
  // The 256-colour variant is tried first but exceeds the 16 answered, so the search moves on.
  EXPECT_EQ(richer_type("xterm", 16), "xterm-16color");
  // A variant must have more than xterm's own 8 colours and no more than the 8 answered, which
  // none can.
  EXPECT_EQ(richer_type("xterm", 8), std::nullopt);
  EXPECT_EQ(richer_type("xterm-256color", 256), std::nullopt);  // already all it said
  EXPECT_TRUE(terminal_entry("xterm-256color")->can_change_colors);
}

// A terminal that tells its palette can have it set: the first variant
// whose description sets it.
TEST(TerminalCheck, AnXtermThatTellsItsPaletteIsDrivenByADescriptionThatSetsIt) {
  if (!terminal_entry("xterm-16color")) GTEST_SKIP() << "ncurses-term is not installed";
  EXPECT_FALSE(terminal_entry("xterm")->can_change_colors);
  EXPECT_EQ(type_with_palette("xterm"), "xterm-256color");
  EXPECT_EQ(type_with_palette("xterm-new"), "xterm-256color") << "its family's variant";
  // Neither the full name nor its family "no" leads to a described variant.
  EXPECT_EQ(type_with_palette("no-such-terminal-type"), std::nullopt);
}

}  // namespace
}  // namespace pelm
