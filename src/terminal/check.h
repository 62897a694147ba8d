#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelm {

// Why the program cannot run in the terminal that TERM names, in words
// that say what to set or install; nothing when it can. The program needs
// a terminal that moves its cursor: a printing terminal ("dumb") or a type
// without a description on this system is refused before anything is
// drawn.
std::optional<std::string> terminal_refusal();

// The same for a given type (an empty one is an unset TERM).
std::optional<std::string> terminal_refusal(std::string_view type);

// What the description of a terminal type says of its colours; nothing
// when this system has no description of the type.
struct TerminalEntry {
  int colors = 0;
  bool can_change_colors = false;
};
std::optional<TerminalEntry> terminal_entry(const std::string& type);

// The description to drive a terminal of `type` with when the terminal
// itself says it has `colors_answered` colours, more than the description
// of its type: its 256- or 16-colour variant, where this system has one.
std::optional<std::string> richer_type(const std::string& type, int colors_answered);

// The description to drive a terminal of `type` with when it answers for
// its palette, so that the palette can be set, though its own description
// says it cannot: its 256- or 16-colour variant that can, where this
// system has one.
std::optional<std::string> type_with_palette(const std::string& type);

}  // namespace pelm
