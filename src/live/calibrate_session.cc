/*
 * Runs a calibration at the console, level by level. For each pressure the session prompts for the
 * load, waits for Enter, collects frames from the sensor and shows a line of figures; when all
 * levels are in, it builds the calibration. run_calibrate_session wraps this, writes the file only
 * after the build has succeeded, and turns cancellation and errors into a report text and a return
 * code. Frames stay in memory until then, so stopping midway writes no calibration.
 */
#include "live/calibrate_session.h"

#include <algorithm>

#include "calibration/calibration_build.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "common/error.h"
#include "control/error_words.h"
#include "sensor/frame_stream.h"
#include "services/input_wait.h"
#include "services/wall_clock.h"
#include "storage/recording.h"

namespace pelm {
namespace {

constexpr Key kEscape = 27;
constexpr int kLeft = 3;
constexpr int kPadRow = 4;
constexpr int kPlanRow = 5;
constexpr int kFirstLevelRow = 7;
constexpr int kPromptRow = 19;
constexpr int kProgressRow = 20;
constexpr int kSummaryRow = 19;
constexpr int kGrey = 7;
constexpr int kWhite = 15;

// Thrown when Esc is read, to leave the nested loops at once; run_calibrate_session catches it.
struct Cancelled {};

// A file name from the command line shown on the screen: its control
// characters would act on the terminal.
std::string shown(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // The cast keeps bytes from 0x80 up, which may be part of a UTF-8 name, from being taken for
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

class CalibrateSession {
 public:
  // Everything is held by reference and has to outlive the session.
  CalibrateSession(const CalibrateOptions& options, Program& program, InputWait& waits, WallClock& wall)
      : options_(options), program_(program), console_(program.console), waits_(waits), wall_(wall) {}

  Calibration run() {
    // Read before the first prompt, so the calibration carries the time the session began, not the
    // time it ended.
    const std::string date = timestamp_text(wall_.local_now());
    console_.set_color(kGrey, 0, 0);
    console_.clear();
    console_.set_color(kWhite);
    console_.print_at(2, kLeft, "PELM CALIBRATION");
    console_.set_color(kGrey);
    const std::string pad = options_.pad_name.empty() ? ask_pad_name() : options_.pad_name;
    show_line(kPadRow, "Pad: " + pad);
    show_line(kPlanRow, plan());
    std::vector<LevelFrames> levels;
    for (std::size_t i = 0; i < options_.levels_kpa.size(); ++i) {
      const float kpa = options_.levels_kpa[i];
      show_line(kPromptRow, "apply " + plain_number(kpa) + " kPa over the whole pad, then press Enter");
      show_line(kProgressRow, "(Esc cancels)");
      wait_for_enter();
      levels.push_back({kpa, take_frames()});
      // Level i goes on row 7 + i, so the twelfth is on row 18, the last one above the prompt.
      show_line(kFirstLevelRow + static_cast<int>(i), level_line(levels.back()));
    }
    show_line(kPromptRow, "");
    show_line(kProgressRow, "");
    return build_calibration(levels, {.pad_name = pad, .date = date});
  }

  void show_summary(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) show_line(kSummaryRow + static_cast<int>(i), shown(lines[i]));
    // Leaves one blank row after the summary: three lines fill rows 19 to 21 and the prompt goes
    // on row 23.
    show_line(kSummaryRow + static_cast<int>(lines.size()) + 1, "press any key to end");
    console_.wait_key();
  }

  void show_failure(const std::string& what) {
    show_line(kPromptRow, shown(what));
    show_line(kProgressRow, "nothing written; press any key to end");
    console_.wait_key();
  }

 private:
  // Cuts the text to the room or pads it with blanks, so a shorter line wipes what a longer one
  // left behind. The last column stays free. Presenting here makes the line visible before any
  // wait that follows.
  void show_line(int row, const std::string& text) {
    console_.set_cursor(row, kLeft);
    const std::size_t room = static_cast<std::size_t>(kTextCols - kLeft);
    std::string line = text.substr(0, room);
    line.resize(room, ' ');
    console_.print(line);
    console_.present();
  }

  std::string plan() const {
    std::string levels;
    for (const float kpa : options_.levels_kpa) levels += (levels.empty() ? "" : ", ") + plain_number(kpa);
    return "Levels: " + levels + " kPa, " + std::to_string(options_.frames) + " frames each";
  }

  std::string ask_pad_name() {
    for (;;) {
      console_.set_cursor(kPadRow, kLeft);
      const std::string name = console_.line_input("PAD NAME");
      // pad_name_problem answers with an empty text for a usable name; otherwise the beep is
      // followed by the same question.
      if (!name.empty() && pad_name_problem(name).empty()) return name;
      console_.beep();
    }
  }

  void wait_for_enter() {
    for (;;) {
      const Key key = console_.wait_key();
      if (key == kKeyEnter) return;
      if (key == kEscape) throw Cancelled{};
    }
  }

  // Empties the key queue without waiting, so that Esc works while frames are coming in. Other
  // keys are dropped.
  void take_keys() {
    while (const std::optional<Key> key = console_.poll_key()) {
      if (*key == kEscape) throw Cancelled{};
    }
  }

  // The first frame after Enter is dropped: it may have been on its way
  // while the load was still being put on.
  std::vector<RawFrame> take_frames() {
    FrameStream stream(program_.sensor);
    std::vector<RawFrame> frames;
    const std::size_t wanted = static_cast<std::size_t>(options_.frames);
    // With five frames wanted, six are requested: the first one only sets this flag, and the
    // progress line then shows frame 0 of 5.
    bool settled = false;
    stream.request(waits_.now());
    while (frames.size() < wanted) {
      take_keys();
      const std::optional<RawFrame> raw = stream.take(waits_.now());
      if (!raw) {
        // Sleeps until a key comes or the stream's deadline passes, and watches the line only when
        // the stream asks for it. Without this the loop would spin.
        waits_.wait_any(stream.deadline(), stream.wants_line() ? InputWait::Watch::kKeysAndLine : InputWait::Watch::kKeys);
        continue;
      }
      if (settled) frames.push_back(*raw);
      settled = true;
      show_line(kProgressRow, "frame " + std::to_string(frames.size()) + " of " + std::to_string(wanted));
      // The next frame is requested only while more are needed, so no request is left open when
      // the level is done.
      if (frames.size() < wanted) stream.request(waits_.now());
    }
    return frames;
  }

  // Averages each cell over the frames first, then takes the least, the greatest and the mean of
  // those averages. A cell that reads 10 and 12 in two frames counts as 11. The level must hold at
  // least one frame, as its count is a divisor.
  static std::string level_line(const LevelFrames& level) {
    float least = 255.0F, most = 0.0F, sum = 0.0F;
    for (std::size_t k = 0; k < Frame::kDataCells; ++k) {
      float mean = 0.0F;
      for (const RawFrame& frame : level.frames) mean += frame[k];
      mean /= static_cast<float>(level.frames.size());
      least = std::min(least, mean);
      most = std::max(most, mean);
      sum += mean;
    }
    return plain_number(level.kpa) + " kPa: " + std::to_string(level.frames.size()) + " frames, counts " +
           plain_number(least, 1) + " to " + plain_number(most, 1) + ", mean " +
           plain_number(sum / static_cast<float>(Frame::kDataCells), 1);
  }

  const CalibrateOptions& options_;
  Program& program_;
  Console& console_;
  InputWait& waits_;
  WallClock& wall_;
};

}  // namespace

int run_calibrate_session(const CalibrateOptions& options, Program& program, InputWait& waits, WallClock& wall,
                          std::string& report) {
  // Declared outside the try block because the handlers use the session to show the failure.
  CalibrateSession session(options, program, waits, wall);
  Calibration calibration;
  try {
    calibration = session.run();
  } catch (const Cancelled&) {
    // The operator chose to stop, so unlike the failures this returns without waiting for another
    // key.
    report = "calibration cancelled: nothing written\n";
    return kCalibrationCancelled;
  } catch (const Error& error) {
    report = "the sensor was lost: " + error_words(error) + "; nothing written\n";
    session.show_failure("the sensor was lost: " + error_words(error));
    return kCalibrationFailed;
  } catch (const CalibrationError& error) {
    report = std::string(error.what()) + "; nothing written\n";
    session.show_failure(error.what());
    return kCalibrationFailed;
  }
  try {
    // Has a try block of its own, so that an Error from writing is reported as such and not as a
    // lost sensor.
    write_calibration(program.files, options.output, calibration);
  } catch (const Error& error) {
    report = "cannot write " + options.output + ": " + error_words(error) + "\n";
    session.show_failure("cannot write " + options.output + ": " + error_words(error));
    return kCalibrationFailed;
  }
  const std::vector<std::string> summary = calibration_summary(calibration, options.output);
  // The report keeps the lines as they are, while show_summary replaces control characters for the
  // screen. The lines are appended here, whereas the failure paths overwrite the report.
  for (const std::string& line : summary) report += line + "\n";
  session.show_summary(summary);
  return 0;
}

}  // namespace pelm
