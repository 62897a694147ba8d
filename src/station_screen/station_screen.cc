/*
 * Runs the operator's screen: keys and sensor frames arrive through one loop, and both end in
 * inspect(), which has the station decide and store the part before the view shows a verdict. With
 * a pad watch the frames run all the time and the watch picks the one to inspect; without it each
 * Enter starts one scan. The flags for paused, failing and asked, the typed id and the watch's
 * state decide the text, which lines() works out afresh for each drawing.
 */
#include "station_screen/station_screen.h"

#include <memory>

#include "common/error.h"
#include "live/key_and_frame_loop.h"
#include "control/error_words.h"
#include "inspect/compare.h"
#include "screen/console.h"
#include "sensor/program.h"
#include "services/input_wait.h"
#include "services/plant_feed.h"
#include "station_screen/scan_when_asked.h"

namespace pelm {
namespace {

constexpr Key kEscape = 27;

}  // namespace

StationScreen::StationScreen(const StationScreenOptions& options, station::Station& station, Program& program,
                             InputWait& waits, LiveFrames& frames, PlantFeed* plant)
    : console_(program.console),
      waits_(waits),
      frames_(frames),
      station_(station),
      view_(program.console, program.graphics, station),
      next_id_(options.part_id),
      plant_(plant) {
  if (plant_ != nullptr) plant_line_.emplace(console_, *plant_);
  // The mean area divided by the area of one element is the number of elements a good part
  // presses.
  if (options.watch_pad) watch_.emplace(place_threshold(station.reference().area.mean / kElementArea));
}

int StationScreen::run() {
  view_.draw(lines());
  // Without a watch nothing is started here; the first Enter does it.
  if (watch_) frames_.start(waits_.now());
  return run_keys_and_frames(
      console_, waits_, frames_, [this](Key key) { return take_key(key); }, [this] { take_frames(); },
      [this](const std::string& what) { failure(what); }, plant_line_ ? &*plant_line_ : nullptr);
}

bool StationScreen::take_key(Key key) {
  // While an id is typed each key goes to the entry, so a 'q' or a space neither quits nor pauses.
  if (entry_) {
    take_entry_key(key);
    return true;
  }
  switch (key) {
    case 'q': case 'Q': case kEscape:
      return false;
    case kKeyEnter:
      ask_inspection();
      break;
    case 'p': case 'P':
      entry_.emplace();
      refresh();
      break;
    case ' ':
      toggle_pause();
      break;
    default:
      break;
  }
  return true;
}

void StationScreen::take_entry_key(Key key) {
  if (entry_->take(key)) {
    refresh();
    return;
  }
  if (key == kKeyEnter) {
    // Nothing typed: the parts get the station's numbers again.
    next_id_ = entry_->text();
  } else if (key != kEscape) {
    // Any other key leaves the entry open and needs no redraw.
    return;
  }
  entry_.reset();
  refresh();
}

void StationScreen::take_frames() {
  try {
    if (const std::optional<RawFrame> raw = frames_.poll(waits_.now())) take_frame(*raw);
  } catch (const Error& error) {
    failure(error_words(error));
  }
}

void StationScreen::take_frame(const RawFrame& raw) {
  // The first frame after a failure is the proof that the sensor is back, so the plant is told
  // once and not for each frame.
  if (failing_) {
    failing_ = false;
    console_.show_message("the sensor answers again");
    if (plant_ != nullptr) plant_->pad_found();
  }
  // A frame asked for with Enter is inspected at once, without waiting for the watch to find the
  // part still.
  if (asked_) {
    inspect(raw);
    // The part just inspected is not inspected again while it lies there.
    if (watch_) watch_->inspected();
    return;
  }
  if (watch_) watch(raw);
}

void StationScreen::watch(const RawFrame& raw) {
  // Read before take() changes it, as the screen reacts to the change and not to the state.
  const PadWatch::Seen before = watch_->seen();
  const PadWatch::Seen seen = watch_->take(raw);
  if (seen == PadWatch::Seen::kStill) {
    inspect(raw);
  } else if (seen == PadWatch::Seen::kSettling && before == PadWatch::Seen::kWaiting) {
    // The verdict shown was the part before's: it must not be read as this one's.
    view_.show_no_verdict(NoVerdict::kPartPlaced, lines());
  } else if (seen == PadWatch::Seen::kWaiting && before == PadWatch::Seen::kSettling) {
    view_.show_no_verdict(NoVerdict::kPadEmpty, lines());
  } else if (seen != before) {
    // Still to lying and lying to waiting only change the state line; the verdict stays readable
    // after the part is lifted off.
    refresh();
  }
}

void StationScreen::ask_inspection() {
  if (paused_) {
    console_.show_message("the station is paused: space goes on, then Enter inspects");
    return;
  }
  if (asked_) return;  // the part's frame is on its way
  asked_ = true;
  // With a watch the frames are already running, and the next one to arrive is taken.
  if (!watch_) frames_.start(waits_.now());
  view_.show_no_verdict(NoVerdict::kInspecting, lines());
}

void StationScreen::inspect(const RawFrame& raw) {
  // Cleared first, so the state text is right whether or not the store succeeds.
  asked_ = false;
  std::optional<station::StationResult> result;
  try {
    result = station_.inspect(raw, next_id_);
  } catch (const Error& error) {
    console_.show_message("the inspection could not be stored, so it has no verdict: " + error_words(error));
    view_.show_no_verdict(NoVerdict::kNotStored, lines());
    return;
  }
  if (plant_ != nullptr) plant_->inspection_stored();
  // Moved on before lines() is called, so the screen names the next part: after "S-0099" it shows
  // "S-0100".
  if (!next_id_.empty()) next_id_ = next_part_id(next_id_);
  view_.show_result(*result, lines());
}

void StationScreen::failure(const std::string& what) {
  failing_ = true;
  // The request is dropped, so a frame that arrives after recovery is not inspected for an Enter
  // pressed before the failure.
  asked_ = false;
  if (plant_ != nullptr) plant_->pad_lost();
  const std::string next = frames_.recover(waits_.now());
  // Forgets the steady frames but not an inspected part, which would otherwise get a second
  // inspection.
  if (watch_) watch_->start_over();
  console_.show_message("the scan failed, no inspection: " + what + "; " + next);
  view_.show_no_verdict(NoVerdict::kScanFailed, lines());
}

void StationScreen::toggle_pause() {
  paused_ = !paused_;
  // Without --auto nothing runs between two Enters; a scan asked for
  // still comes in.
  if (watch_) {
    if (paused_) {
      frames_.pause(waits_.now());
    } else {
      // The part may have been moved during the pause, so counts from before it must not help it
      // pass as still.
      watch_->start_over();
      frames_.start(waits_.now());
    }
  }
  refresh();
}

StationLines StationScreen::lines() const {
  StationLines lines;
  lines.state = state_text();
  if (entry_) {
    lines.part = "Part id? " + entry_->text();
    lines.typing = true;
    lines.keys = "ENTER takes the id   ESC keeps the one before   BACKSPACE takes a character back";
  } else {
    lines.part = "Next part: " + (next_id_.empty() ? std::string("the station's next number") : next_id_);
    lines.keys = std::string("ENTER inspect   P part id   SPACE ") + (paused_ ? "go on" : "pause") + "   Q quit";
  }
  return lines;
}

std::string StationScreen::state_text() const {
  // The order is the priority: a pause hides a failure, and a failure hides a pending request. The
  // watch is asked last, after the test that there is one.
  if (paused_) return "PAUSED: space goes on";
  if (failing_) return "The sensor does not answer";
  if (asked_) return "Inspecting the part on the pad";
  if (!watch_) return "Place a part, then press Enter";
  switch (watch_->seen()) {
    case PadWatch::Seen::kWaiting: return "Watching the pad: place a part";
    case PadWatch::Seen::kSettling: return "Part placed: waiting till it lies still";
    case PadWatch::Seen::kStill:
    case PadWatch::Seen::kLying: return "Lift the part off for the next one";
  }
  return "";
}

int run_station_screen(const StationScreenOptions& options, station::Station& station, Program& program, InputWait& waits,
                       PlantFeed* plant) {
  // Declared before the screen, which keeps a reference to it, so it outlives the screen.
  std::unique_ptr<LiveFrames> frames;
  if (options.watch_pad) {
    frames = std::make_unique<SensorFrames>(program.sensor);
  } else {
    frames = std::make_unique<ScanWhenAsked>(program.sensor);
  }
  StationScreen screen(options, station, program, waits, *frames, plant);
  return screen.run();
}

}  // namespace pelm
