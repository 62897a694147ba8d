#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sensor/program.h"
#include "calibration/calibration.h"
#include "common/raw_frame.h"
#include "common/sensor_line.h"
#include "live/live_sources.h"
#include "live/live_timing.h"
#include "live/force_strip.h"
#include "live/live_view.h"
#include "live/plant_line.h"
#include "live/rate_limit.h"
#include "control/options.h"
#include "screen/console_device.h"
#include "sensor/color_scale.h"
#include "sensor/tare.h"
#include "storage/recording.h"

namespace pelm {

class FileSystem;
class InputWait;
class PlantFeed;
class WallClock;

struct LiveOptions {
  // The sensor's port or --simulate, --timeout and --log, which main gives
  // the link and the log.
  Options source;
  std::string replay;  // a recording to play instead of the sensor
  double speed = 1.0;  // of the replay, times the recorded pace
  ColorScale scale;
  int tare_frames = 0;  // the mean of the first N frames is taken off; 0 none
  std::string calibration;  // a calibration file: the force figures too; empty for none
  double plant_rate = line::kMostFramesPerSecond;  // the most frames a second that go to the plant
  bool operator==(const LiveOptions&) const = default;
};

// What a command opened for the view before it took the terminal.
struct LiveInputs {
  std::unique_ptr<LiveFrames> replay;      // the recording open_replay opened
  std::optional<Calibration> calibration;  // the one the options name, read
  PlantFeed* plant = nullptr;              // where the pad's frames go besides the screen
};

// `pelm live`: frames from the sensor (or a recording) shown as they come,
// as the acquisition screen shows them, with figures beside them. Keys:
// space pauses and goes on, s saves the frame shown to PELM.DAT, r starts
// and stops a recording (pelm-YYYYMMDD-HHMMSS.csv in the working folder),
// v switches between colours and values (kPa under a calibration, whose
// force figures and last minute show beside the map), q or Esc ends. A
// recording made under a calibration names it. Failures show on
// the message line and the view goes on once the sensor answers again.
// With a plant, at most `plant_rate` frames a second go to it, the pad is
// told lost and found with the sensor, and the message line says when the
// link is offline. What `inputs` lacks of what the options name (the
// recording, the calibration) is opened here. Raises pelm::Error or
// RecordingError when that cannot be read; returns the exit status.
int run_live(const LiveOptions& options, Program& program, InputWait& waits, WallClock& wall, LiveInputs inputs = {});

// The recording `options` name to replay, opened with its header and first
// frame read, so that a file that is no recording is told before the view
// takes the terminal. Raises pelm::Error or RecordingError.
std::unique_ptr<LiveFrames> open_replay(const LiveOptions& options, FileSystem& files);

// The view's loop, for run_live and for measuring it.
class LiveSession {
 public:
  LiveSession(const LiveOptions& options, Program& program, InputWait& waits, WallClock& wall, LiveFrames& frames,
              const Calibration* calibration = nullptr, PlantFeed* plant = nullptr);
  // Until q or Esc; returns the exit status.
  int run();
  int frames_shown() const { return frames_shown_; }

 private:
  bool take_key(Key key);  // false: the view ends
  void take_frames();
  void show(const RawFrame& raw, SteadyTime now);
  void failure(const std::string& what);
  void toggle_pause();
  void save();
  void toggle_recording();
  void start_recording();
  void stop_recording(const std::string& why);
  void record(const RawFrame& raw);
  void to_plant(const RawFrame& raw, SteadyTime now);
  void refresh() { view_.show(nullptr, status()); }
  LiveStatus status() const;

  Console& console_;
  FileSystem& files_;
  InputWait& waits_;
  WallClock& wall_;
  LiveFrames& frames_;
  LiveView view_;
  ColorScale scale_;
  Tare tare_;
  FrameRate rate_;
  std::optional<Frame> shown_;
  std::unique_ptr<RecordingWriter> recording_;
  std::string recording_name_;
  bool paused_ = false;
  bool values_ = false;
  bool failing_ = false;
  bool end_told_ = false;
  int frames_shown_ = 0;
  // Under a calibration.
  std::unique_ptr<PressureMap> pressure_;
  std::string calibration_name_, calibration_id_;
  PressureFrame kpa_{};
  std::optional<ForceFigures> force_;
  ForceHistory history_;
  // With a plant.
  PlantFeed* plant_;
  std::optional<PlantLine> plant_line_;
  RateLimit plant_pace_;
};

}  // namespace pelm
