/*
 * Records sensor frames to a file, standard output or nowhere, and tells how the run ended in one
 * line and an exit status. run_record reads the calibration and opens the output before Recorder
 * asks the sensor for anything. Recorder then loops between the stream and the waits, writes each
 * frame and passes some on to the plant. Failures of the sensor and of the file arrive as the same
 * Error type, so a flag set around the write tells them apart.
 */
#include "live/record.h"

#include <csignal>
#include <memory>

#include "calibration/calibration_file.h"
#include "common/error.h"
#include "common/outside_text.h"
#include "control/error_words.h"
#include "control/output_target.h"
#include "live/rate_limit.h"
#include "services/input_wait.h"
#include "services/plant_feed.h"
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

std::string what_file_holds(const RecordingWriter& writer, const std::string& file) {
  if (writer.frames() == 0) return file + " holds no frames";
  return file + " holds the " + std::to_string(writer.frames()) + (writer.frames() == 1 ? " frame" : " frames") +
         " recorded";
}

// A failure of the file, naming it once.
std::string file_failure(const std::string& what, const std::string& file, const Error& error) {
  // Some errors already carry the file's name in their words; those are used as they are.
  // Otherwise the name goes in front, as in "cannot write out.csv: Disk full (error 61)".
  const std::string words = error_words(error);
  return words.find(file) != std::string::npos ? words : what + " " + file + ": " + words;
}

// How the sensor failed. Before the first frame, what to do about it (the
// group to join, the port to set); once frames came, only what happened:
// the recording has ended, and no next scan opens the port again.
std::string sensor_failure(const Error& error, const RecordingWriter& writer, const std::string& file) {
  if (writer.frames() == 0) return "no frame came from the sensor: " + error_words(error) + "; " + what_file_holds(writer, file);
  return "the sensor was lost: " + error_words_without_advice(error) + "; " + what_file_holds(writer, file);
}

// Borrows the options, waits, clock, writer and plant, which must all outlive it. The writer's
// frame count is the one measure of progress; no second counter is kept.
class Recorder {
 public:
  Recorder(const RecordOptions& options, SensorLink& sensor, InputWait& waits, WallClock& wall, RecordingWriter& writer,
           PlantFeed* plant)
      : options_(options),
        waits_(waits),
        wall_(wall),
        writer_(writer),
        stream_(sensor),
        plant_(plant),
        plant_pace_(options.plant_rate) {}

  // Raises pelm::Error for the sensor; a failed write is told apart.
  void run() {
    // A count of 0 ends here, before any request goes out.
    if (done()) return;
    stream_.request(waits_.now());
    for (;;) {
      const std::optional<RawFrame> raw = stream_.take(waits_.now());
      if (!raw) {
        // Sleeps until input comes or the stream's deadline passes, then calls take again. The
        // sensor line is watched just while the stream wants it, the keys in either case.
        waits_.wait_any(stream_.deadline(), stream_.wants_line() ? InputWait::Watch::kKeysAndLine : InputWait::Watch::kKeys);
        continue;
      }
      // Both clocks are read before the request and the write, so a slow disk does not shift them.
      // The wall clock stamps the frame; the steady one paces the plant.
      const LocalTime stamp = wall_.local_now();
      const SteadyTime came = waits_.now();
      // The next reply is on its way while this one is written.
      if (!options_.frames || writer_.frames() + 1 < *options_.frames) stream_.request(waits_.now());
      write({stamp, *raw});
      // Comes after the write, so a frame that could not be recorded does not reach the plant.
      if (plant_ != nullptr && plant_pace_.admits(came)) plant_->frame_taken(*raw, ms_since_1970(stamp));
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
  PlantFeed* plant_;
  RateLimit plant_pace_;
  bool write_failed_ = false;
};

// The recording onto its output: a file of the folder, standard output or
// nowhere.
std::unique_ptr<RecordingWriter> open_recording(const std::string& output, FileSystem& files,
                                                AppendingFile& standard_output, DiscardedLines& nowhere,
                                                const std::string& calibration) {
  switch (output_target(output)) {
    case OutputTarget::kStandardOutput:
      return std::make_unique<RecordingWriter>(standard_output, calibration);
    case OutputTarget::kDiscard:
      return std::make_unique<RecordingWriter>(nowhere, calibration);
    case OutputTarget::kFile:
      break;
  }
  return std::make_unique<RecordingWriter>(files, output, Existing::kReplace, calibration);
}

}  // namespace

int run_record(const RecordOptions& options, SensorLink& sensor, FileSystem& files, AppendingFile& standard_output,
               InputWait& waits, WallClock& wall, const std::function<void(const std::string&)>& say_raw,
               PlantFeed* plant) {
  // Each line names the file and the device as they were given.
  const auto say = [&say_raw](const std::string& line) { say_raw(escape_controls(line)); };
  const std::string output = output_name(options.output);
  // Declared before the writer, so that it is destroyed after the writer that may be using it.
  DiscardedLines nowhere;
  std::unique_ptr<RecordingWriter> writer;
  std::string calibration;
  try {
    // Read before the output is opened, because opening replaces an existing file: a calibration
    // that cannot be read leaves the old recording alone.
    if (!options.calibration.empty()) calibration = calibration_id(read_calibration(files, options.calibration));
  } catch (const Error& error) {
    say("cannot read the calibration " + options.calibration + ": " + error_words(error));
    return kRecordFileFailed;
  }
  try {
    writer = open_recording(options.output, files, standard_output, nowhere, calibration);
  } catch (const Error& error) {
    say(file_failure("cannot create", output, error));
    return kRecordFileFailed;
  }
  // Stands outside the try block so that the handler below can still ask it write_failed().
  Recorder recorder(options, sensor, waits, wall, *writer, plant);
  try {
    recorder.run();
  } catch (const Terminated& end) {
    // Ctrl-C is a normal way to end and gives status 0. Other signals go on to the caller with
    // nothing said.
    if (end.signal != SIGINT) throw;
    say(frames_in(*writer, output) + " (stopped by Ctrl-C)");
    return 0;
  } catch (const Error& error) {
    if (recorder.write_failed()) {
      say(file_failure("cannot write", output, error) + "; " + what_file_holds(*writer, output));
      return kRecordFileFailed;
    }
    say(sensor_failure(error, *writer, output));
    return kRecordSensorLost;
  }
  say(frames_in(*writer, output));
  return 0;
}

}  // namespace pelm
