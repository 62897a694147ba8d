/*
 * Asks a terminal how many colours it has and reads the reply from its input. Two requests go out
 * together: one for the colour count, which a terminal may leave unanswered, and one for the
 * device attributes, whose reply marks the end of the wait. The bytes that come back pile up in
 * one buffer, which is parsed afresh after each read, so a reply split over several reads needs no
 * parser state.
 */
#include "platform/terminal_query.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/signal_watch.h"

namespace pelm {
namespace {

constexpr std::string_view kColorsName = "colors";
constexpr std::string_view kDeviceAttributes = "\033[c";
constexpr std::size_t kMostAnswerBytes = 512;

std::string hex_of(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::optional<std::string> text_of_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // `c | 0x20` folds upper case to lower, so 'A' and 'a' both give 10. The lambda is right only
    // for hex digits, hence the test before it is used; "323536" becomes "256".
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
      return std::nullopt;
    }
    text += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return text;
}

// Puts the terminal in a mode that passes the answers through unechoed and
// byte by byte, and back as it was on the way out; Ctrl-C still works.
class QuietInput {
 public:
  // `mode_` must stay declared before `saved_`: members are initialised in that order, and
  // `mode_{}` run later would wipe the settings tcgetattr had just stored.
  explicit QuietInput(int fd) : fd_(fd), saved_(tcgetattr(fd, &mode_) == 0) {
    if (!saved_) return;
    termios quiet = mode_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0 a read returns at once with what is there, so the waiting is left to
    // `signals.wait` and its time limit.
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &quiet);
  }
  ~QuietInput() {
    if (saved_) tcsetattr(fd_, TCSANOW, &mode_);
  }
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;
  bool usable() const { return saved_; }

 private:
  int fd_;
  termios mode_{};
  bool saved_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string colors_query() { return "\033P+q" + hex_of(kColorsName) + "\033\\"; }

QueryAnswers read_query_answers(std::string_view received) {
  QueryAnswers answers;
  // The device attributes answer: CSI ? ... c.
  const std::size_t attributes = received.find("\033[?");
  // The search for 'c' starts at the attributes reply, so a hex digit 'c' in an earlier reply does
  // not count as its end.
  answers.complete = attributes != std::string_view::npos &&
                     received.find('c', attributes) != std::string_view::npos;
  // A valid XTGETTCAP answer: DCS 1 + r <hex name> = <hex value> ST.
  const std::string head = "\033P1+r" + hex_of(kColorsName) + "=";
  const std::size_t at = received.find(head);
  if (at == std::string_view::npos) return answers;
  const std::size_t value = at + head.size();
  const std::size_t end = received.find("\033\\", value);
  if (end == std::string_view::npos) return answers;
  const std::optional<std::string> text = text_of_hex(received.substr(value, end - value));
  // At most six digits, so the sum below stays within 999999 and cannot overflow an int.
  if (!text || text->empty() || text->size() > 6) return answers;
  int colors = 0;
  for (char c : *text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return answers;
    colors = colors * 10 + (c - '0');
  }
  answers.colors = colors;
  return answers;
}

std::optional<int> ask_terminal_colors(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit) {
  if (!::isatty(in) || !::isatty(out)) return std::nullopt;
  const QuietInput quiet(in);
  if (!quiet.usable() || !write_all(out, colors_query() + std::string(kDeviceAttributes))) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string received;
  for (;;) {
    const QueryAnswers answers = read_query_answers(received);
    if (answers.complete || received.size() > kMostAnswerBytes) return answers.colors;
    // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as no time at all.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return answers.colors;
    if ((signals.wait(in, POLLIN, left) & POLLIN) == 0) return answers.colors;
    char buffer[128];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    // An interrupted read goes round again, where the deadline is checked anew.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answers.colors;
    received.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace pelm
