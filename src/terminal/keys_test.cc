/*
 * Checks both key sources: single characters through key_of_character, and the sequences read from
 * the xterm-256color description, which must be installed where the test runs.
 */
#include "terminal/keys.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace pelm {
namespace {

TEST(TerminalKeys, TypedCharacters) {
  struct Case {
    char32_t code;
    std::optional<Key> expected;
  };
  const Case cases[] = {
      {'\r', 13}, {'\n', 13}, {127, 8},        {8, 8},     {'a', 'a'},   {' ', ' '},
      {'~', '~'}, {27, 27},   {9, 9},          {U'é', 130}, {U'█', 219}, {U'€', std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_of_character(c.code), c.expected) << static_cast<int>(c.code);
}

// The sequences come from the terminal's description, as the keypad mode
// curses sets has them.
TEST(TerminalKeys, SequencesOfTheTerminalsDescription) {
  int status = 0;
  // With a status pointer setupterm returns an error where it would otherwise print a message and
  // exit. The assertion ends the test there, before any capability is looked up.
  ASSERT_EQ(setupterm("xterm-256color", STDOUT_FILENO, &status), OK) << "no description of xterm-256color";
  const std::vector<KeySequence> keys = terminal_key_sequences();
  // Freed before the lookups, which use the list's own copies of the bytes.
  del_curterm(cur_term);
  const auto key_of = [&](std::string_view bytes) -> std::optional<Key> {
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const KeySequence& k) { return k.bytes == bytes; });
    if (found == keys.end()) return std::nullopt;
    return found->key;
  };
  EXPECT_EQ(key_of("\033[24~"), kKeyF12);
  EXPECT_EQ(key_of("\033OM"), kKeyEnter);
  EXPECT_EQ(key_of("\033OA"), 256 + KEY_UP);
  EXPECT_EQ(key_of("\033[23~"), 256 + KEY_F(11));
  // The device attributes answer is no key of the description, so KeyReader finds no match and
  // drops it.
  EXPECT_EQ(key_of("\033[?62c"), std::nullopt);
}

}  // namespace
}  // namespace pelm
