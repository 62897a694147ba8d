/*
 * Runs the live view: run_live picks the frame source and calibration, and LiveSession ties them
 * to the screen, the recording and the plant. The loop hands keys to take_key and calls
 * take_frames, which polls the source and passes a frame to show(); that feeds tare, rate, plant,
 * recording and force figures before drawing. Errors in taking a frame end up in failure(), which
 * asks the source how to recover, and the next frame shown clears that state. Most methods finish
 * by redrawing from status(), which gathers the members as they stand.
 */
#include "live/live.h"

#include "calibration/calibration_file.h"
#include "common/error.h"
#include "live/key_and_frame_loop.h"
#include "control/error_words.h"
#include "screen/console.h"
#include "services/file_system.h"
#include "services/input_wait.h"
#include "services/plant_feed.h"
#include "services/wall_clock.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

constexpr Key kEscape = 27;
constexpr int kNameTries = 9;  // two recordings started within one second

// The file's own name, without the folders before it.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

LiveSession::LiveSession(const LiveOptions& options, Program& program, InputWait& waits, WallClock& wall,
                         LiveFrames& frames, const Calibration* calibration, PlantFeed* plant)
    : console_(program.console),
      files_(program.files),
      waits_(waits),
      wall_(wall),
      frames_(frames),
      view_(program.console, program.graphics),
      scale_(options.scale),
      tare_(options.tare_frames),
      history_(waits.now()),
      plant_(plant),
      plant_pace_(options.plant_rate) {
  // Must come before the return below, since a plant can be used without a calibration.
  if (plant_ != nullptr) plant_line_.emplace(console_, *plant_);
  if (calibration == nullptr) return;
  // From here on a set pressure_ is the sign that a calibration is in use; show() and status()
  // test it before touching the force figures.
  pressure_ = std::make_unique<PressureMap>(*calibration);
  calibration_id_ = calibration_id(*calibration);
  calibration_name_ = calibration->pad_name + " " + calibration_id_.substr(0, 8);
}

int LiveSession::run() {
  view_.draw(status());
  // The screen is drawn before the source starts, so status() must work with no frame, rate or
  // force yet.
  frames_.start(waits_.now());
  return run_keys_and_frames(
      console_, waits_, frames_, [this](Key key) { return take_key(key); }, [this] { take_frames(); },
      [this](const std::string& what) { failure(what); }, plant_line_ ? &*plant_line_ : nullptr);
}

bool LiveSession::take_key(Key key) {
  switch (key) {
    case 'q': case 'Q': case kEscape:
      return false;
    case ' ':
      toggle_pause();
      break;
    case 's': case 'S':
      save();
      break;
    case 'r': case 'R':
      toggle_recording();
      break;
    case 'v': case 'V':
      values_ = !values_;
      // Redraws the frame in hand at once; while paused no new frame would come to show the
      // change.
      if (shown_) view_.show(&*shown_, status());
      break;
    default:
      break;
  }
  return true;
}

// Nothing of these two kinds of error may leave here, because the loop guards only its wait and
// would end the view.
void LiveSession::take_frames() {
  try {
    const SteadyTime now = waits_.now();
    if (const std::optional<RawFrame> raw = frames_.poll(now)) show(*raw, now);
    if (const std::optional<std::string> notice = frames_.take_notice()) console_.show_message(*notice);
  } catch (const Error& error) {
    failure(error_words(error));
  } catch (const RecordingError& error) {
    failure(error.what());
  }
  // After a failure the message line already says that the replay stopped.
  if (frames_.ended() && !end_told_ && !failing_) {
    end_told_ = true;
    console_.show_message("the recording ends here: " + std::to_string(frames_shown_) + " frames shown; q ends");
  }
}

// The order matters: the tare takes the frame before it is subtracted, and the rate, count and
// recording are brought up to date before status() reads them. The plant, the recording and the
// pressure map get the raw frame; only the map on screen and the auto scale use the tared one.
void LiveSession::show(const RawFrame& raw, SteadyTime now) {
  const Frame frame = frame_of(raw);
  tare_.take(frame);
  shown_ = tare_.above(frame);
  // While the baseline is taken the raw frames show; they would leave an
  // auto scale too wide for what lies above it.
  if (tare_.ready()) scale_ = widened(scale_, *shown_);
  rate_.add(now);
  ++frames_shown_;
  if (failing_) {
    failing_ = false;
    console_.show_message("the sensor answers again");
    if (plant_ != nullptr) plant_->pad_found();
  }
  if (plant_ != nullptr) to_plant(raw, now);
  if (recording_) record(raw);
  if (pressure_) {
    kpa_ = pressure_->apply(raw);
    force_ = force_figures(kpa_);
    // Added before the strip is drawn below, so that this frame is already in its last column.
    history_.add(now, *force_);
  }
  view_.show(&*shown_, status());
  if (pressure_) view_.show_strip(strip_lines(history_.columns(now)));
}

// Runs again for each retry that fails. Setting failing_ also keeps take_frames from covering the
// message with the one about the recording's end.
void LiveSession::failure(const std::string& what) {
  failing_ = true;
  if (plant_ != nullptr) plant_->pad_lost();
  const std::string next = frames_.recover(waits_.now());
  console_.show_message(what + "; " + next);
}

void LiveSession::toggle_pause() {
  paused_ = !paused_;
  if (paused_) {
    frames_.pause(waits_.now());
  } else {
    rate_.restart();
    frames_.start(waits_.now());
  }
  refresh();
}

void LiveSession::save() {
  if (!shown_) {
    console_.show_message("no frame shown yet: nothing saved");
    return;
  }
  try {
    // Saves the frame as shown, with the tare taken off, whereas a recording holds raw frames.
    save_frame(files_, *shown_);
    console_.show_message(std::string("the frame shown is saved to ") + kFrameFileName);
  } catch (const Error& error) {
    console_.show_message(std::string(kFrameFileName) + " not saved, the stored frame is as it was: " + error_words(error));
  }
}

void LiveSession::toggle_recording() {
  if (recording_) {
    stop_recording("recording stopped");
  } else {
    start_recording();
  }
  refresh();
}

// Tries the plain name, then the stem with -2 up to -9: pelm-20261222-140307.csv, then
// pelm-20261222-140307-2.csv. Only a path/file access error moves on to the next name; any other,
// or the ninth refusal, is told and recording_ stays empty.
void LiveSession::start_recording() {
  const std::string first = recording_file_name(wall_.local_now());
  const std::string stem = first.substr(0, first.size() - kRecordingExtension.size());
  for (int attempt = 1; attempt <= kNameTries; ++attempt) {
    const std::string name = attempt == 1 ? first : stem + "-" + std::to_string(attempt) + std::string(kRecordingExtension);
    try {
      recording_ = std::make_unique<RecordingWriter>(files_, name, Existing::kRefuse, calibration_id_);
      recording_name_ = name;
      console_.show_message("recording to " + name + "; r stops");
      return;
    } catch (const Error& error) {
      if (error.code() != kPathFileAccessError || attempt == kNameTries) {
        console_.show_message("cannot record to " + name + ": " + error_words(error));
        return;
      }
    }
  }
}

void LiveSession::stop_recording(const std::string& why) {
  // Read before the reset, which destroys the writer; callers must have a recording open.
  const int frames = recording_->frames();
  recording_.reset();
  console_.show_message(why + ": " + std::to_string(frames) + " frames in " + recording_name_);
}

// A failed write ends the recording but not the view: the error stops here, and show() goes on to
// draw the frame.
void LiveSession::record(const RawFrame& raw) {
  try {
    recording_->write({wall_.local_now(), raw});
  } catch (const Error& error) {
    stop_recording("recording stopped, " + error_words(error));
  }
}

// The frame as the sensor sent it, tare or not: the plant reads raw values.
void LiveSession::to_plant(const RawFrame& raw, SteadyTime now) {
  // The pace is judged on the steady clock, which no change of the wall clock disturbs; the wall
  // clock only stamps the frame.
  if (plant_pace_.admits(now)) plant_->frame_taken(raw, ms_since_1970(wall_.local_now()));
}

LiveStatus LiveSession::status() const {
  LiveStatus status;
  status.source = frames_.name();
  status.frames_per_second = rate_.per_second();
  status.paused = paused_;
  if (recording_) {
    status.recording = recording_name_;
    status.recorded = recording_->frames();
  }
  status.scale = scale_;
  // With 10 frames asked for, this reads "taking 3 of 10" after the third and "mean of the first
  // 10 frames" once ready.
  if (tare_.frames() == 0) {
    status.tare = "none";
  } else if (!tare_.ready()) {
    status.tare = "taking " + std::to_string(tare_.taken()) + " of " + std::to_string(tare_.frames());
  } else {
    status.tare = "mean of the first " + std::to_string(tare_.frames()) + " frames";
  }
  status.values = values_;
  if (pressure_) {
    status.calibration = calibration_name_;
    status.force = force_;
    // force_ is set together with kpa_, so testing it keeps the zeros that kpa_ starts with off
    // the screen before the first frame.
    if (values_ && force_) status.kpa = kpa_;
  }
  return status;
}

std::unique_ptr<LiveFrames> open_replay(const LiveOptions& options, FileSystem& files) {
  return std::make_unique<ReplayFrames>(std::make_unique<RecordingReader>(files, options.replay),
                                        base_name(options.replay), options.speed);
}

// What `inputs` holds wins over what the options name. The frames and the calibration are locals
// here, declared before the session so that they outlive it: it keeps a reference to the frames.
int run_live(const LiveOptions& options, Program& program, InputWait& waits, WallClock& wall, LiveInputs inputs) {
  std::unique_ptr<LiveFrames> frames = std::move(inputs.replay);
  if (!frames && options.replay.empty()) frames = std::make_unique<SensorFrames>(program.sensor);
  if (!frames) frames = open_replay(options, program.files);
  std::optional<Calibration>& calibration = inputs.calibration;
  if (!calibration) calibration = read_chosen_calibration(program.files, options.calibration);
  LiveSession session(options, program, waits, wall, *frames, calibration ? &*calibration : nullptr, inputs.plant);
  return session.run();
}

}  // namespace pelm
