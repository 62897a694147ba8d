#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/sensor_line.h"
#include "control/options.h"

namespace pelm {

class AppendingFile;
class FileSystem;
class InputWait;
class PlantFeed;
class SensorLink;
class WallClock;

struct RecordOptions {
  // The sensor's port or --simulate, --timeout and --log, which main gives
  // the link and the log.
  Options source;
  std::optional<long> frames;  // -n N; without it, until Ctrl-C
  std::string output;          // -o FILE, - or /dev/stdout, /dev/null
  std::string calibration;     // a calibration file the recording names; empty for none
  double plant_rate = line::kMostFramesPerSecond;  // the most frames a second that go to the plant
  bool operator==(const RecordOptions&) const = default;
};

// Exit statuses of `pelm record` besides 0 (done: N frames, or Ctrl-C): as
// for the other commands, 3 for a device or file error, the line on
// standard error telling which.
inline constexpr int kRecordFileFailed = 3;
inline constexpr int kRecordSensorLost = 3;

// `pelm record`: frames from the sensor, back to back, to a recording
// (storage/recording.h), each line written whole as its frame comes in, so
// that whenever the run ends the file holds whole lines. Ends after N
// frames, or at Ctrl-C (SIGINT), both with status 0; a sensor that fails
// or stops answering ends it with status 3. Every outcome is told in one
// line to `say`. Other end signals leave as Terminated, the file whole.
// An output of "-" or /dev/stdout goes to `standard_output` line by line,
// and /dev/null nowhere. With a plant, at most `plant_rate` of the frames
// recorded a second go to it as well, stamped as the recording stamps them.
int run_record(const RecordOptions& options, SensorLink& sensor, FileSystem& files, AppendingFile& standard_output,
               InputWait& waits, WallClock& wall, const std::function<void(const std::string&)>& say,
               PlantFeed* plant = nullptr);

}  // namespace pelm
