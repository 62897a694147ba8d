/*
 * Holds one round of questions and answers with a terminal. Once both descriptors prove to be
 * terminals, the input line is switched to quiet mode, the question written, and the reply
 * gathered until the caller's test, the size or the deadline ends it. The switch comes before the
 * write, so that no answer to it is echoed, and the QuietLine lives until the return, which
 * restores the line on each way out. Silence gives an empty string, not nullopt.
 */
#include "terminal_graphics/exchange.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "system/signal_watch.h"
#include "system/write_all.h"

namespace pelm {
namespace {

// The line passes the answers through unechoed, byte by byte, while the
// questions are out; Ctrl-C still interrupts. Put back as found.
class QuietLine {
 public:
  explicit QuietLine(int fd) : fd_(fd), saved_(::tcgetattr(fd, &mode_) == 0) {
    if (!saved_) return;
    termios quiet = mode_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0 a read never waits, which leaves poll and the deadline in charge of the time.
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    saved_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
  }
  ~QuietLine() {
    if (saved_) ::tcsetattr(fd_, TCSANOW, &mode_);
  }
  QuietLine(const QuietLine&) = delete;
  QuietLine& operator=(const QuietLine&) = delete;
  bool usable() const { return saved_; }

 private:
  int fd_;
  termios mode_{};
  // Must stay below mode_: its initializer fills mode_, which mode_{} would wipe if it ran
  // afterwards.
  bool saved_;
};

// May return more than most_bytes: at 1023 of 1024, one more read can add 256.
std::string read_answers(SignalWatch& signals, int in, std::chrono::milliseconds limit, std::size_t most_bytes,
                         AnswersEnded ended) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string received;
  while (!ended(received) && received.size() < most_bytes) {
    // Rounded up, so 0.4 ms left waits 1 ms rather than counting as 0 and ending early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) break;
    const short events = signals.wait(in, POLLIN, left);
    if (events == 0) continue;  // the time is up, or nearly: the deadline decides
    if ((events & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

}  // namespace

std::optional<std::string> exchange_with_terminal(SignalWatch& signals, int in, int out, std::string_view question,
                                                  std::chrono::milliseconds limit, std::size_t most_bytes,
                                                  AnswersEnded ended) {
  if (!::isatty(in) || !::isatty(out)) return std::nullopt;
  const QuietLine quiet(in);
  if (!quiet.usable()) return std::nullopt;
  const auto room = [&signals, out] { signals.wait(out, POLLOUT); };
  if (write_all(out, std::as_bytes(std::span(question)), room) != 0) return std::nullopt;
  return read_answers(signals, in, limit, most_bytes, ended);
}

}  // namespace pelm
