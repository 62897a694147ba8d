#include "terminal/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "system/signal_watch.h"

namespace pelm {
namespace {

constexpr std::size_t kReadBytes = 256;
// Reads of one poll(): past them a terminal that sends bytes and no key
// gives the caller its turn.
constexpr int kMostReads = 64;

}  // namespace

bool KeyInput::read_waiting() {
  if (!first_.empty()) {
    reader_.take(first_);
    first_.clear();
    return true;
  }
  // A zero wait still takes in Ctrl-C and resizes that are waiting.
  if ((signals_.wait(fd_, POLLIN, std::chrono::milliseconds(0)) & POLLIN) == 0) return false;
  char buffer[kReadBytes];
  ssize_t n = ::read(fd_, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR) n = ::read(fd_, buffer, sizeof buffer);
  if (n <= 0) return false;  // the end of the input: the key wait tells it
  reader_.take(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

std::optional<Key> KeyInput::poll() {
  for (int reads = 0; reads < kMostReads; ++reads) {
    if (const std::optional<Key> key = reader_.next()) return key;
    if (read_waiting()) continue;
    const std::optional<std::chrono::milliseconds> rest = reader_.rest_wait();
    if (!rest) return std::nullopt;
    if ((signals_.wait(fd_, POLLIN, *rest) & POLLIN) == 0) reader_.quiet();
  }
  // A terminal that sent on and on. Where nothing more has come, what is
  // begun is decided now: the caller's next wait is for new input, and a
  // lone Escape must not wait for that.
  if ((signals_.wait(fd_, POLLIN, std::chrono::milliseconds(0)) & POLLIN) == 0) reader_.quiet();
  return reader_.next();
}

}  // namespace pelm
