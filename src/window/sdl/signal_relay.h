#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace pelm {

// SDL waits for window events in its own connection and has no descriptor
// to poll() beside the signal watch's. A small thread blocks on the signal
// descriptor instead and, when signals wait there, posts an SDL event of
// `event_type`; the main thread then reads them through the signal watch,
// as every other wait does, and re-arms the relay. Until then the relay
// only waits to be re-armed or stopped, so it neither spins on the
// still-readable descriptor nor reads a signal that is not its own.
class SignalRelay {
 public:
  SignalRelay(int signal_fd, std::uint32_t event_type);
  ~SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  // After the main thread has read the signals: post for the next ones.
  void rearm();

 private:
  void run();
  void wake();

  int signal_fd_;
  std::uint32_t event_type_;
  int wake_fd_ = -1;  // an eventfd: re-arm, or stop
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pelm
