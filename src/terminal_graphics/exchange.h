#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelm {

class SignalWatch;

// Whether the bytes received so far hold the answer that ends an exchange.
using AnswersEnded = bool (*)(std::string_view received);

// Sends `question` to the terminal on `in` and `out` (the terminal itself,
// before curses takes it) with the line unechoed and byte by byte, and
// reads what comes back until `ended` says the last answer is in, at least
// `most_bytes` have come (the input is something else) or `limit` passes,
// waiting in poll. The line is put back as found. Nothing when `in` or
// `out` is no terminal, or the line cannot be set or written.
std::optional<std::string> exchange_with_terminal(SignalWatch& signals, int in, int out, std::string_view question,
                                                  std::chrono::milliseconds limit, std::size_t most_bytes,
                                                  AnswersEnded ended);

}  // namespace pelm
