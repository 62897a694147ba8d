#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pelm {

class SignalWatch;

// What a terminal says of its colours, for terminals whose description
// says less than they can do: how many it has, by XTGETTCAP ("DCS + q <hex
// name> ST" for "colors"), and whether its palette can be read, and so set,
// by asking for colour 3 with OSC 4 ("OSC 4 ; 3 ; ? ST"), which xterm
// answers where it does not answer XTGETTCAP. A device attributes request
// goes last: every terminal answers that one, and in order, so a terminal
// that ignores the others costs one round trip, not the whole time limit.
struct QueryAnswers {
  bool complete = false;  // the device attributes answer came
  std::optional<int> colors;
  bool palette = false;  // it told colour 3 of its palette
};

// The questions the terminal is sent, in one write.
std::string colors_query();

// What the answers in `received` say, wherever they stand among other
// bytes (keys typed meanwhile).
QueryAnswers read_query_answers(std::string_view received);

// Asks the terminal on `in` and `out` itself (before curses takes it) and
// reads until the device attributes come or `limit` passes. Everything read
// is in `received`, for the keys: keys typed meanwhile are among it, and
// none of the answers is ever read as one. Nothing asked where `in` or
// `out` is no terminal.
struct ColourQuery {
  bool asked = false;
  QueryAnswers answers;
  std::string received;
};
ColourQuery ask_terminal_colors(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit);

}  // namespace pelm
