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
//
// A loop that waits on the sensor line and the window's keys at once has
// the same want: the relay also watches a line's descriptor, while asked
// to, and posts an event of `line_event_type` once it is readable; then it
// leaves the line alone until it is asked to watch it again, after the main
// thread has read what came.
class SignalRelay {
 public:
  SignalRelay(int signal_fd, std::uint32_t event_type, std::uint32_t line_event_type = 0);
  ~SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  // After the main thread has read the signals: post for the next ones.
  void rearm();
  // Post once when `fd` is readable; -1 watches no line.
  void watch_line(int fd);

 private:
  void run();
  void wake();
  // Posts an event of `type`; false when SDL's queue is full, after a
  // short wait, so that the caller tries again rather than at once.
  bool post(std::uint32_t type);

  int signal_fd_;
  std::uint32_t event_type_;
  std::uint32_t line_event_type_;
  int wake_fd_ = -1;  // an eventfd: re-arm, a line to watch, or stop
  std::atomic<bool> stopping_{false};
  std::atomic<bool> rearm_asked_{false};
  std::atomic<int> line_fd_{-1};
  std::atomic<unsigned> line_asks_{0};  // counts watch_line(), so the thread sees each one
  std::thread thread_;
};

}  // namespace pelm
