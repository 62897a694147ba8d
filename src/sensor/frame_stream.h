#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "common/raw_frame.h"

namespace pelm {

class SensorLink;

// Frames from the sensor one after the other, for a loop that waits on the
// keys too: a request, then the reply's bytes as they arrive. Nothing here
// waits; the loop waits (platform/input_wait.h) until deadline() or input,
// on the line only while wants_line(), and calls take() again.
class FrameStream {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // A reply that stops for the link's time limit is given up (error 24).
  explicit FrameStream(SensorLink& link);

  // Opens the port when it is closed or failed, and asks for a frame; a
  // reply in progress is dropped. Raises pelm::Error when the port cannot
  // be opened or the request cannot be sent.
  void request(Time now);
  bool awaiting() const { return awaiting_; }
  // Takes the bytes that have arrived; the frame once its 160th byte is in,
  // and then nothing is awaited until the next request. Raises pelm::Error
  // for a failed read and for a reply that has stopped for the time limit;
  // either way the scan is told to the link as failed.
  std::optional<RawFrame> take(Time now);
  // When take() must be called even without input: the time-out, or the
  // time the rest of a reply coming at the line's pace can be in.
  std::optional<Time> deadline() const;
  // Whether the loop should wake for input on the line: not while the rest
  // of a reply cannot be in yet, which spares it a wake-up for each byte.
  bool wants_line() const { return !quiet_until_; }
  // Awaits nothing more; what is left of the reply is dropped as it comes.
  void stop() { awaiting_ = false; }

 private:
  static constexpr std::size_t kBytesWatched = 4;  // at the end of a reply, one by one

  std::optional<RawFrame> take_reply(Time now);
  void drop_unasked();

  SensorLink& link_;
  std::chrono::milliseconds timeout_;
  RawFrame reply_{};
  std::size_t received_ = 0;
  bool awaiting_ = false;
  Time last_heard_{};  // the request, or the latest byte
  std::optional<Time> quiet_until_;
};

}  // namespace pelm
