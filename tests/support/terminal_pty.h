#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "terminal/device.h"

namespace pelm::testing {

// A pseudo-terminal standing in for the operator's terminal: a device
// draws on its slave side, and a thread reads everything off the master as
// it comes, as a terminal emulator would, so the device never waits for a
// reader.
class TerminalPty {
 public:
  // `keep` holds what arrives for take_received(); without it the bytes
  // are only counted.
  explicit TerminalPty(const char* type = "xterm-256color", int rows = 25, int cols = 80, bool keep = true);
  ~TerminalPty();
  TerminalPty(const TerminalPty&) = delete;
  TerminalPty& operator=(const TerminalPty&) = delete;

  TerminalDevice::Streams streams() const { return {in_, out_, type_}; }
  // What the terminal received since the last call, once everything
  // written to it before this call has arrived.
  std::string take_received();
  std::uint64_t bytes_received() const { return total_.load(); }
  // Called on the reading thread with each piece of output as it arrives.
  void watch(std::function<void(std::string_view)> watcher);

 private:
  void drain();

  const char* type_;
  bool keep_;
  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  std::function<void(std::string_view)> watcher_;
  std::atomic<std::uint64_t> total_{0};
  std::thread reader_;
};

// The write calls and bytes of the calling thread so far, as the kernel
// counts them; nothing where it does not.
struct WriteCount {
  std::uint64_t calls = 0;
  std::uint64_t bytes = 0;
};
std::optional<WriteCount> writes_of_this_thread();

}  // namespace pelm::testing
