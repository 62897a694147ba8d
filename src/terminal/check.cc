/*
 * Judges terminal types by the terminfo descriptions installed on this system. Each look goes
 * through with_description, which loads one description, runs the caller's queries and deletes it
 * again, so capability calls belong inside its callback. terminal_refusal turns the findings into
 * advice for the user, while richer_type and type_with_palette share one search over variant names
 * and differ in the test they hand it.
 */
#include "terminal/check.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace pelm {
namespace {

constexpr std::string_view kKnownType = "for example TERM=xterm-256color";

// Loads the description of `type` for a moment; false when there is none.
template <class Look>
bool with_description(const std::string& type, Look&& look) {
  int status = 0;
  // Given a status pointer, setupterm reports a failure to the caller; with a null one it would
  // print a message and exit the process.
  if (setupterm(type.c_str(), STDOUT_FILENO, &status) != OK || status != 1) return false;
  TERMINAL* loaded = cur_term;
  look();
  del_curterm(loaded);
  return true;
}

bool has_string(const char* capability) {
  const char* value = tigetstr(capability);
  // tigetstr has two ways to say no: null for a string the terminal lacks, and -1 for a name that
  // is no string capability.
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

}  // namespace

std::optional<std::string> terminal_refusal() {
  const char* type = std::getenv("TERM");
  return terminal_refusal(type != nullptr ? type : "");
}

std::optional<std::string> terminal_refusal(std::string_view type) {
  if (type.empty()) {
    return "TERM is not set, so the terminal is unknown: set TERM to the terminal's type (" + std::string(kKnownType) +
           ")";
  }
  const std::string name(type);
  bool moves_cursor = false;
  bool printing_only = false;
  const bool described = with_description(name, [&] {
    moves_cursor = has_string("cup");
    // A flag can come back as -1 when the name is no boolean capability, so only a positive value
    // counts as set.
    printing_only = tigetflag("hc") > 0 || tigetflag("gn") > 0;
  });
  if (!described) {
    return "this system has no description of the terminal type TERM=" + name +
           ": install ncurses-term (apt-get install ncurses-term), or set TERM to a type it knows (" +
           std::string(kKnownType) + ")";
  }
  if (!moves_cursor || printing_only) {
    return "the terminal type TERM=" + name +
           " cannot move the cursor, and pelm draws a full screen: run it in a terminal such as xterm, the "
           "console or tmux, and set TERM to that terminal's type (" +
           std::string(kKnownType) + ")";
  }
  return std::nullopt;
}

std::optional<TerminalEntry> terminal_entry(const std::string& type) {
  TerminalEntry entry;
  const bool described = with_description(type, [&] {
    // tigetnum is negative when the description gives no number; that is stored as 0 colours.
    entry.colors = std::max(0, tigetnum("colors"));
    entry.can_change_colors = tigetflag("ccc") > 0 && has_string("initc");
  });
  if (!described) return std::nullopt;
  return entry;
}

namespace {

// The first of the 256- and 16-colour variants of `type` (of its own name,
// then of its family's) whose description `wanted` takes.
template <class Wanted>
std::optional<std::string> variant_of(const std::string& type, Wanted&& wanted) {
  // "xterm-new" gives "xterm". A name without a dash is its own family, and its candidates are
  // then merely tried twice.
  const std::string family = type.substr(0, type.find('-'));
  for (const char* variant : {"-256color", "-16color"}) {
    for (const std::string& candidate : {type + variant, family + variant}) {
      const std::optional<TerminalEntry> entry = terminal_entry(candidate);
      if (entry && wanted(*entry)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> richer_type(const std::string& type, int colors_answered) {
  const std::optional<TerminalEntry> own = terminal_entry(type);
  const int own_colors = own ? own->colors : 0;
  return variant_of(type, [&](const TerminalEntry& entry) {
    // With 8 colours of its own and 16 answered, a 256-colour entry is passed over and a 16-colour
    // one taken. A type without a description counts as 0.
    return entry.colors > own_colors && entry.colors <= colors_answered;
  });
}

std::optional<std::string> type_with_palette(const std::string& type) {
  return variant_of(type, [](const TerminalEntry& entry) { return entry.can_change_colors && entry.colors >= 16; });
}

}  // namespace pelm
