#pragma once

#include <optional>
#include <string>

#include "live/live_sources.h"
#include "sensor/frame_stream.h"

namespace pelm {

class SensorLink;

// Frames from the sensor one at a time, when asked for: start() sends one
// request, and its frame is the only one poll() gives. Without --auto the
// station scans only the part the operator asks it to, so no reply is left
// on the line when the next request goes out.
class ScanWhenAsked : public LiveFrames {
 public:
  explicit ScanWhenAsked(SensorLink& link);
  std::string name() const override;
  void start(SteadyTime now) override { request_at_ = now; }
  void pause(SteadyTime now) override;
  std::optional<RawFrame> poll(SteadyTime now) override;
  std::optional<SteadyTime> deadline() const override;
  bool watch_line() const override { return stream_.wants_line(); }
  std::string recover(SteadyTime now) override;

 private:
  SensorLink& link_;
  FrameStream stream_;
  std::optional<SteadyTime> request_at_;
};

}  // namespace pelm
