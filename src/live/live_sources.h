#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/error.h"
#include "common/raw_frame.h"
#include "live/live_timing.h"
#include "sensor/frame_stream.h"
#include "storage/recording.h"

namespace pelm {

class SensorLink;

// Where the live view's frames come from. Nothing here waits: the view
// waits until deadline() or input and polls again.
class LiveFrames {
 public:
  virtual ~LiveFrames() = default;
  // For the panel: "Sensor /dev/ttyS0", "Replay of a.csv".
  virtual std::string name() const = 0;
  // Starts, and goes on after a pause.
  virtual void start(SteadyTime now) = 0;
  virtual void pause(SteadyTime now) = 0;
  // The newest frame that has come by now, if one has. Raises pelm::Error
  // or RecordingError; the view shows it, then calls recover().
  virtual std::optional<RawFrame> poll(SteadyTime now) = 0;
  virtual std::optional<SteadyTime> deadline() const = 0;
  // Whether input on the sensor line may bring what deadline() waits for.
  virtual bool watch_line() const { return false; }
  // After a failure: gets ready to try again, or stops, and says which.
  virtual std::string recover(SteadyTime now) = 0;
  // True once there is nothing more to come.
  virtual bool ended() const { return false; }
  // Something the operator should know of how the frames come, once.
  virtual std::optional<std::string> take_notice() { return std::nullopt; }
};

// Frames from the sensor, back to back: the next request goes out as soon
// as a reply is in, before the frame is shown, so that showing it costs the
// line no time. After a failure the port is closed and opened again after a
// pause, until the sensor answers.
class SensorFrames : public LiveFrames {
 public:
  static constexpr std::chrono::seconds kRetryPause{1};

  explicit SensorFrames(SensorLink& link);
  std::string name() const override;
  void start(SteadyTime now) override;
  void pause(SteadyTime now) override;
  std::optional<RawFrame> poll(SteadyTime now) override;
  std::optional<SteadyTime> deadline() const override;
  bool watch_line() const override { return stream_.wants_line(); }
  std::string recover(SteadyTime now) override;

 private:
  SensorLink& link_;
  FrameStream stream_;
  std::optional<SteadyTime> request_at_;  // a request still to send
  std::optional<Error> failed_request_;   // raised on the next poll
  bool paused_ = false;
};

// Frames of a recording at its recorded pace, or `speed` times it. Frames
// that fall due together (a high speed, a slow terminal) show as the
// newest of them. A gap longer than kLongestReplayGap plays as that, and
// the notice says so. It ends after the last frame. The first frame is read
// at once, so that a file that is no recording fails before anything is
// shown: the constructor raises RecordingError or pelm::Error.
class ReplayFrames : public LiveFrames {
 public:
  ReplayFrames(std::unique_ptr<RecordingReader> reader, std::string name, double speed);
  std::string name() const override;
  void start(SteadyTime now) override;
  void pause(SteadyTime now) override;
  std::optional<RawFrame> poll(SteadyTime now) override;
  std::optional<SteadyTime> deadline() const override;
  std::string recover(SteadyTime now) override;
  bool ended() const override { return started_ && !next_ && !failure_; }
  std::optional<std::string> take_notice() override { return std::exchange(notice_, std::nullopt); }

 private:
  std::unique_ptr<RecordingReader> reader_;
  std::string name_;
  double speed_;
  bool started_ = false;
  std::optional<SteadyTime> paused_at_;
  std::optional<RecordedFrame> next_;
  SteadyTime due_{};
  std::exception_ptr failure_;  // of reading ahead, raised on the next poll
  std::optional<std::string> notice_;
};

}  // namespace pelm
