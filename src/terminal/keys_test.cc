#include "terminal/keys.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(TerminalKeys, Mapping) {
  struct Case {
    bool function_key;
    std::uint32_t code;
    std::optional<Key> expected;
  };
  const Case cases[] = {
      {false, '\r', 13},      {false, '\n', 13},        {true, KEY_ENTER, 13},
      {false, 127, 8},        {false, 8, 8},            {true, KEY_BACKSPACE, 8},
      {false, 'a', 'a'},      {false, ' ', ' '},        {false, '~', '~'},
      {false, 27, 27},        {false, 9, 9},            {false, U'é', 130},
      {false, U'█', 219},     {false, U'€', std::nullopt},
      {true, KEY_UP, 256 + KEY_UP},                     {true, KEY_F(1), 256 + KEY_F(1)},
      {true, KEY_F(12), kKeyF12},                       {true, KEY_F(11), 256 + KEY_F(11)},
      {true, KEY_RESIZE, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_from_curses(c.function_key, c.code), c.expected) << c.function_key << " " << c.code;
  }
}

}  // namespace
}  // namespace pelm
