#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pelm {

class SignalWatch;

// Asks the terminal on `in` and `out` itself how many colours it has, by
// XTGETTCAP ("DCS + q <hex name> ST" for "colors"), for terminals whose
// description says less than they can do. A device attributes request goes
// right after it: every terminal answers that one, and in order, so a
// terminal that ignores XTGETTCAP costs one round trip, not the whole
// `limit`. Everything the terminal sends back up to that answer is taken
// from the input, so none of it is ever read as a key. Nothing when the
// terminal did not say.
std::optional<int> ask_terminal_colors(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit);

// The query the terminal is sent.
std::string colors_query();

// What the answers say of "colors"; nothing when they hold no valid
// answer for it. Set when the device attributes answer is complete.
struct QueryAnswers {
  bool complete = false;
  std::optional<int> colors;
};
QueryAnswers read_query_answers(std::string_view received);

}  // namespace pelm
