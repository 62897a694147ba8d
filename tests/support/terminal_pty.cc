/*
 * Opens a pseudo-terminal pair, offers the slave side as two stdio streams and empties the master
 * on a thread. drain() counts each chunk, shows it to the watcher and, if asked to keep it, adds
 * it to received_. take_received() writes a marker on the slave and waits for it to come out of
 * the master, which proves that all written earlier has come through. mutex_ guards received_ and
 * watcher_, while the total is atomic and read without it.
 */
#include "support/terminal_pty.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace pelm::testing {
namespace {

// Written behind a device's output to know when all of it has arrived.
constexpr std::string_view kSync = "\x01pelm-sync\x02";

}  // namespace

TerminalPty::TerminalPty(const char* type, int rows, int cols, bool keep) : type_(type), keep_(keep) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pseudo-terminal for the device");
  }
  // The size comes from the terminal, never from LINES and COLUMNS.
  use_tioctl(TRUE);
  // Each stream gets a duplicate, as fclose closes its descriptor and slave_ is still needed for
  // the marker.
  in_ = fdopen(dup(slave_), "r");
  out_ = fdopen(dup(slave_), "w");
  reader_ = std::thread([this] { drain(); });
}

TerminalPty::~TerminalPty() {
  const char stop = 0;
  // The pipe is the reader's own and empty: one byte always fits.
  [[maybe_unused]] const ssize_t sent = ::write(stop_[1], &stop, 1);
  // The reader polls these descriptors, so it has to be finished before they are closed.
  reader_.join();
  std::fclose(in_);
  std::fclose(out_);
  for (int fd : {master_, slave_, stop_[0], stop_[1]}) ::close(fd);
}

void TerminalPty::drain() {
  std::array<char, 65536> buffer;
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before the read, so a stop ends the thread even while output keeps coming.
    if (fds[1].revents != 0) return;
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n <= 0) continue;
    total_ += static_cast<std::uint64_t>(n);
    std::lock_guard lock(mutex_);
    // Runs with mutex_ held: a watcher that called watch() or take_received() would deadlock.
    if (watcher_) watcher_(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (!keep_) continue;
    received_.append(buffer.data(), static_cast<std::size_t>(n));
    arrived_.notify_all();
  }
}

void TerminalPty::watch(std::function<void(std::string_view)> watcher) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(watcher);
}

std::string TerminalPty::take_received() {
  // This needs keep_: without it the marker never reaches received_, and the call waits out its
  // guard and returns nothing.
  if (::write(slave_, kSync.data(), kSync.size()) != static_cast<ssize_t>(kSync.size())) return {};
  std::unique_lock lock(mutex_);
  // Only a guard against a lost reader: the bytes are on their way.
  arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.find(kSync) != std::string::npos; });
  // With "abc", the marker and "de" received, "abc" is returned and "de" stays for the next call.
  // Without a marker everything is returned and cleared.
  const std::size_t sync = received_.find(kSync);
  std::string out = received_.substr(0, sync);
  received_.erase(0, sync == std::string::npos ? received_.size() : sync + kSync.size());
  return out;
}

std::optional<WriteCount> writes_of_this_thread() {
  std::ifstream io("/proc/thread-self/io");
  std::optional<std::uint64_t> bytes, calls;
  std::string name;
  std::uint64_t value = 0;
  // The file holds lines of a name and a number; if it cannot be opened, the loop does not run and
  // the result is empty.
  while (io >> name >> value) {
    if (name == "wchar:") bytes = value;
    if (name == "syscw:") calls = value;
  }
  if (!bytes || !calls) return std::nullopt;
  return WriteCount{*calls, *bytes};
}

}  // namespace pelm::testing
