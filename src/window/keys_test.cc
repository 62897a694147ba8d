#include "window/keys.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(WindowKeys, TypedTextBecomesCodePageKeys) {
  struct Case {
    std::string_view utf8;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"6", {'6'}},
      {" ", {' '}},
      {"~", {'~'}},
      {"Ab1", {'A', 'b', '1'}},              // several characters in one event
      {"\xC3\xA9", {0x82}},                  // é
      {"\xC3\x87\xC3\xBC", {0x80, 0x81}},    // Ç ü
      {"\xC2\xB0", {0xF8}},                  // °
      {"\xE2\x96\x91", {0xB0}},              // ░, three bytes
      {"\xCE\xB1", {0xE0}},                  // α
      {"\xE2\x82\xAC", {}},                  // € is not in the code page
      {"\xF0\x9F\x98\x80", {}},              // an emoji, four bytes
      {"\x7F", {}},                          // control characters are no text
      {"\t", {}},
      {"\xC3", {}},                          // cut short
      {"\xC3" "A", {'A'}},                   // a broken sequence does not eat the next key
      {"\xC0\xA0", {}},                      // an overlong space
      {"\xED\xA0\x80", {}},                  // a surrogate
      {"\x80" "5", {'5'}},                   // a stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys_from_text(c.utf8), c.keys) << testing::PrintToString(std::string(c.utf8));
  }
}

}  // namespace
}  // namespace pelm
