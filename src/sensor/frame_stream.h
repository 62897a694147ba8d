#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "common/raw_frame.h"

namespace pelm {

class SensorLink;

// Frames from the sensor one after the other, for a loop that waits on the
// keys too: a request, then the reply's bytes as they arrive. Nothing here
// waits; the loop waits (platform/input_wait.h) and calls take() again.
class FrameStream {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // A reply that stops for `reply_timeout` is given up; zero never.
  FrameStream(SensorLink& link, std::chrono::milliseconds reply_timeout) : link_(link), timeout_(reply_timeout) {}

  // Opens the port when it is closed and asks for a frame; a reply in
  // progress is dropped. Raises pelm::Error when the port cannot be opened
  // or the request cannot be sent.
  void request(Time now);
  bool awaiting() const { return awaiting_; }
  // Takes the bytes that have arrived; the frame once its 160th byte is in,
  // and then nothing is awaited until the next request. Raises pelm::Error
  // for a failed read and for a reply that has stopped for the time-out.
  std::optional<RawFrame> take(Time now);
  // When take() must be called even without input: the time-out.
  std::optional<Time> deadline() const;
  // Awaits nothing more; what is left of the reply is dropped as it comes.
  void stop() { awaiting_ = false; }

 private:
  void drop_unasked();

  SensorLink& link_;
  std::chrono::milliseconds timeout_;
  RawFrame reply_{};
  std::size_t received_ = 0;
  bool awaiting_ = false;
  Time last_heard_{};  // the request, or the latest byte
};

}  // namespace pelm
