#include "live/record.h"

#include <csignal>
#include <memory>

#include "common/error.h"
#include "common/outside_text.h"
#include "control/error_words.h"
#include "services/input_wait.h"
#include "services/terminated.h"
#include "services/wall_clock.h"
#include "sensor/frame_stream.h"
#include "sensor/sensor_link.h"
#include "storage/recording.h"

namespace pelm {
namespace {

std::string frames_in(const RecordingWriter& writer, const std::string& file) {
  return std::to_string(writer.frames()) + (writer.frames() == 1 ? " frame" : " frames") + " recorded to " + file;
}

class Recorder {
 public:
  Recorder(const RecordOptions& options, SensorLink& sensor, InputWait& waits, WallClock& wall, RecordingWriter& writer)
      : options_(options),
        waits_(waits),
        wall_(wall),
        writer_(writer),
        stream_(sensor) {}

  // Raises pelm::Error for the sensor; a failed write is told apart.
  void run() {
    if (done()) return;
    stream_.request(waits_.now());
    for (;;) {
      const std::optional<RawFrame> raw = stream_.take(waits_.now());
      if (!raw) {
        waits_.wait_any(stream_.deadline(), stream_.wants_line() ? InputWait::Watch::kKeysAndLine : InputWait::Watch::kKeys);
        continue;
      }
      const LocalTime stamp = wall_.local_now();
      // The next reply is on its way while this one is written.
      if (!options_.frames || writer_.frames() + 1 < *options_.frames) stream_.request(waits_.now());
      write({stamp, *raw});
      if (done()) return;
    }
  }

  bool write_failed() const { return write_failed_; }

 private:
  bool done() const { return options_.frames && writer_.frames() >= *options_.frames; }
  void write(const RecordedFrame& frame) {
    try {
      writer_.write(frame);
    } catch (const Error&) {
      write_failed_ = true;
      throw;
    }
  }

  const RecordOptions& options_;
  InputWait& waits_;
  WallClock& wall_;
  RecordingWriter& writer_;
  FrameStream stream_;
  bool write_failed_ = false;
};

}  // namespace

int run_record(const RecordOptions& options, SensorLink& sensor, FileSystem& files, InputWait& waits, WallClock& wall,
               const std::function<void(const std::string&)>& say_raw) {
  // Each line names the file and the device as they were given.
  const auto say = [&say_raw](const std::string& line) { say_raw(escape_controls(line)); };
  std::unique_ptr<RecordingWriter> writer;
  try {
    writer = std::make_unique<RecordingWriter>(files, options.output, Existing::kReplace);
  } catch (const Error& error) {
    say("cannot create " + options.output + ": " + error_words(error));
    return kRecordFileFailed;
  }
  Recorder recorder(options, sensor, waits, wall, *writer);
  try {
    recorder.run();
  } catch (const Terminated& end) {
    if (end.signal != SIGINT) throw;
    say(frames_in(*writer, options.output) + " (stopped by Ctrl-C)");
    return 0;
  } catch (const Error& error) {
    if (recorder.write_failed()) {
      say("cannot write " + options.output + ": " + error_words(error) + "; " + frames_in(*writer, options.output));
      return kRecordFileFailed;
    }
    say("the sensor was lost: " + error_words(error) + "; " + frames_in(*writer, options.output));
    return kRecordSensorLost;
  }
  say(frames_in(*writer, options.output));
  return 0;
}

}  // namespace pelm
