/*
 * Drives the real menu loop with typed entries and checks the screen, the beeps and the calls
 * made. The fixture takes the program's own menu texts but swaps the five functions for recorders,
 * so no sensor or disk work runs. All entries are queued before the loop starts; it then ends
 * through choice 6 or by an exception once the queue is empty, and the tests tell the two apart by
 * the result of run.
 */
#include "control/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/program_menu.h"
#include "support/test_program.h"

namespace pelm {
namespace {

// Runs the real menu loop on scripted entries and records the calls.
struct MenuRun : TestProgram {
  std::vector<std::string> calls;
  std::vector<float> choices_seen;
  MenuTable menu = program_menu();

  MenuRun() {
    // The recorders hold a pointer to the fixture, so a MenuRun must stay where it was built.
    auto record = [this](const char* name) {
      return [this, name](Program& p) {
        calls.push_back(name);
        // Kept to show that the function sees the number as typed, 1.2 and not the rounded 1.
        choices_seen.push_back(p.state.menu_choice);
      };
    };
    const char* names[] = {"acquire", "relief", "compare", "edge", "help"};
    // The sixth entry keeps its empty function, as ending the program calls nothing.
    for (int k = 0; k < 5; ++k) menu[static_cast<std::size_t>(k)].function = record(names[k]);
  }
  // Types the entries; returns true when the menu ended through choice 6.
  bool run(const std::vector<std::string>& entries) {
    for (const auto& e : entries) keys.type_line(e);
    try {
      run_menu(program, menu);
      return true;
    } catch (const KeysExhausted&) {
      return false;
    }
  }
};

TEST(Menu, DrawsTheMenu) {
  MenuRun m;
  // With nothing typed the loop stops at its first prompt, leaving the freshly drawn menu to look
  // at.
  ASSERT_FALSE(m.run({}));
  EXPECT_EQ(m.row_text(5), std::string(19, ' ') + "Program for the Pelm Tactile Sensor");
  EXPECT_EQ(m.row_text(7), std::string(14, ' ') + "1) Get data from sensor and save it on disk");
  EXPECT_EQ(m.row_text(9), std::string(14, ' ') + "2) Show 3 dimentional view of data on disk");
  EXPECT_EQ(m.row_text(11), std::string(14, ' ') + "3) Compare part on disk to new part");
  EXPECT_EQ(m.row_text(13), std::string(14, ' ') + "4) Edge detection");
  EXPECT_EQ(m.row_text(15), std::string(14, ' ') + "5) Help");
  EXPECT_EQ(m.row_text(17), std::string(14, ' ') + "6) End program");
  EXPECT_EQ(m.row_text(19), std::string(26, ' ') + "choice?");
  EXPECT_EQ(m.screen.cursor_row, 19);
  EXPECT_EQ(m.screen.cursor_col, 35);
  EXPECT_EQ(m.screen.text.at(7, 15).fg, 7);
}

TEST(Menu, AcceptanceTable) {
  struct Case {
    std::string entry;
    bool rejected;
    std::vector<std::string> calls;
    float choice;
  } cases[] = {
      {"1", false, {"acquire"}, 1.0F},
      {"2", false, {"relief"}, 2.0F},
      {"3", false, {"compare"}, 3.0F},
      {"4", false, {"edge"}, 4.0F},
      {"5", false, {"help"}, 5.0F},
      {"0", true, {}, 0},
      {"7", true, {}, 0},
      {"8", true, {}, 0},
      {"9", true, {}, 0},
      {"", true, {}, 0},
      {"a", true, {}, 0},
      {"-1", true, {}, 0},
      {"10", false, {}, 10.0F},
      {"00", false, {}, 0.0F},
      {"2x", false, {"relief"}, 2.0F},
      {"1.2", false, {"acquire"}, 1.2F},
      {"300", false, {}, 300.0F},
      {"1E6", false, {}, 1e6F},
  };
  for (const auto& c : cases) {
    MenuRun m;
    // The 6 typed after the entry ends the loop, so an entry that is rejected or calls nothing
    // still gives a finished run.
    const bool ended = m.run({c.entry, "6"});
    EXPECT_TRUE(ended) << c.entry;
    EXPECT_EQ(m.calls, c.calls) << c.entry;
    if (!c.calls.empty()) {
      EXPECT_EQ(m.choices_seen[0], c.choice) << c.entry;
    }
    EXPECT_EQ(m.screen.beeps, c.rejected ? 1U : 0U) << c.entry;
  }
}

TEST(Menu, HalfwayChoiceRoundsToEven) {
  MenuRun m;
  EXPECT_TRUE(m.run({"5.5"}));  // rounds to 6: the program ends
  EXPECT_TRUE(m.calls.empty());
  MenuRun n;
  EXPECT_FALSE(n.run({"4.5"}));  // rounds to 4
  EXPECT_EQ(n.calls, std::vector<std::string>{"edge"});
}

TEST(Menu, SixWithTextEndsTheProgram) {
  MenuRun m;
  // 6abc sorts after 0 and before 7, and its leading number is 6.
  EXPECT_TRUE(m.run({"6abc"}));
  EXPECT_EQ(m.state.menu_choice, 6.0F);
}

TEST(Menu, RejectedEntryShowsMessageAndWipesTheTyping) {
  MenuRun m;
  ASSERT_FALSE(m.run({"abc"}));
  EXPECT_EQ(m.row_text(21), std::string(17, ' ') + "Illegal Entry, Please try again");
  EXPECT_EQ(m.row_text(19), std::string(26, ' ') + "choice?");
  EXPECT_EQ(m.screen.beeps, 1U);
  // Asked again at the same place, without a redraw.
  EXPECT_EQ(m.screen.cursor_row, 19);
  EXPECT_EQ(m.screen.cursor_col, 35);
}

TEST(Menu, NextEntryWipesTheMessage) {
  MenuRun accepted;
  // x is refused and puts up the message; 10 is accepted, calls nothing and brings a redraw.
  ASSERT_FALSE(accepted.run({"x", "10"}));
  EXPECT_EQ(accepted.row_text(21), "");
  EXPECT_EQ(accepted.screen.beeps, 1U);

  MenuRun rejected;
  ASSERT_FALSE(rejected.run({"x", "9"}));
  EXPECT_EQ(rejected.row_text(21), std::string(17, ' ') + "Illegal Entry, Please try again");
  EXPECT_EQ(rejected.screen.beeps, 2U);
}

TEST(Menu, ComesBackAfterTheFunctionAndRedraws) {
  MenuRun m;
  // Leaves another colour and text behind, so the checks show that the menu clears the screen and
  // sets its own colour.
  m.menu[0].function = [](Program& p) {
    p.console.clear();
    p.console.set_color(3, 1, 0);
    p.console.print("left over");
  };
  ASSERT_TRUE(m.run({"1", "6"}));
  EXPECT_EQ(m.row_text(1), "");
  EXPECT_EQ(m.row_text(5), std::string(19, ' ') + "Program for the Pelm Tactile Sensor");
  EXPECT_EQ(m.screen.fg, 7);
}

TEST(MenuEntry, ComparesAsUnsignedBytes) {
  EXPECT_TRUE(menu_entry_accepted("6\xFF"));
  // 0xFF is 255 as an unsigned byte, above the 55 of '7'.
  EXPECT_FALSE(menu_entry_accepted("\xFF"));
  EXPECT_FALSE(menu_entry_accepted("0"));
  // The trailing blank makes the entry longer than 0, its own prefix, and so greater.
  EXPECT_TRUE(menu_entry_accepted("0 "));
}

}  // namespace
}  // namespace pelm
