#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pelm {

class FileSystem;
class InputWait;
class SensorLink;
class WallClock;

struct RecordOptions {
  std::string port = "/dev/ttyS0";  // the sensor's device (main opens it)
  bool simulate = false;            // the built-in simulated sensor instead
  std::optional<long> frames;       // -n N; without it, until Ctrl-C
  std::string output;               // -o FILE
  double timeout_seconds = 5.0;     // a reply that stops this long means the sensor is lost; 0 never
  bool operator==(const RecordOptions&) const = default;
};

// Exit statuses of `pelm record` besides 0 (done: N frames, or Ctrl-C).
inline constexpr int kRecordFileFailed = 1;
inline constexpr int kRecordSensorLost = 3;

// `pelm record`: frames from the sensor, back to back, to a recording
// (storage/recording.h), each line written whole as its frame comes in, so
// that whenever the run ends the file holds whole lines. Ends after N
// frames, or at Ctrl-C (SIGINT), both with status 0; a sensor that fails
// or stops answering ends it with status 3. Every outcome is told in one
// line to `say`. Other end signals leave as Terminated, the file whole.
int run_record(const RecordOptions& options, SensorLink& sensor, FileSystem& files, InputWait& waits, WallClock& wall,
               const std::function<void(const std::string&)>& say);

}  // namespace pelm
