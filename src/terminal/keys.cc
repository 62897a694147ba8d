/*
 * Makes the program's keys from two sources: typed characters, and the sequences that the terminfo
 * description lists for named keys. The second list is what a KeyReader takes as its known keys,
 * while the reader calls key_of_character for each character it decodes.
 */
#include "terminal/keys.h"

#include <curses.h>
#include <term.h>

#include "screen/cp437.h"

namespace pelm {
namespace {

constexpr Key kFunctionKeyBase = 256;

Key function_key(int code) {
  switch (code) {
    case KEY_ENTER:
      return kKeyEnter;
    case KEY_BACKSPACE:
      return kKeyBackspace;
    case KEY_F(12):
      return kKeyF12;
    default:
      return kFunctionKeyBase + static_cast<Key>(code);
  }
}

struct NamedKey {
  const char* capability;
  int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"kent", KEY_ENTER},  {"kbs", KEY_BACKSPACE}, {"kcuu1", KEY_UP},    {"kcud1", KEY_DOWN},
    {"kcub1", KEY_LEFT},  {"kcuf1", KEY_RIGHT},   {"khome", KEY_HOME},  {"kend", KEY_END},
    {"kich1", KEY_IC},    {"kdch1", KEY_DC},      {"kpp", KEY_PPAGE},   {"knp", KEY_NPAGE},
    {"kcbt", KEY_BTAB},   {"kb2", KEY_B2},        {"kf1", KEY_F(1)},    {"kf2", KEY_F(2)},
    {"kf3", KEY_F(3)},    {"kf4", KEY_F(4)},      {"kf5", KEY_F(5)},    {"kf6", KEY_F(6)},
    {"kf7", KEY_F(7)},    {"kf8", KEY_F(8)},      {"kf9", KEY_F(9)},    {"kf10", KEY_F(10)},
    {"kf11", KEY_F(11)},  {"kf12", KEY_F(12)},
};

}  // namespace

std::optional<Key> key_of_character(char32_t code) {
  switch (code) {
    case U'\r':
    case U'\n':
      return kKeyEnter;
    case U'\b':
    case kKeyDelete:  // what most terminals send for Backspace
      return kKeyBackspace;
    default:
      break;
  }
  // Control characters without a case above pass as their own code, so Escape stays 27 and Tab 9.
  if (code < 128) return static_cast<Key>(code);
  if (const auto byte = unicode_to_cp437_high(code)) return *byte;
  return std::nullopt;
}

std::vector<KeySequence> terminal_key_sequences() {
  std::vector<KeySequence> keys;
  for (const NamedKey& named : kNamedKeys) {
    const char* bytes = tigetstr(named.capability);
    // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string
    // capability.
    if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1) || *bytes == '\0') continue;
    // The bytes are copied into a std::string, so the list stays valid after the terminal
    // description is freed.
    keys.push_back({bytes, function_key(named.code)});
  }
  return keys;
}

}  // namespace pelm
