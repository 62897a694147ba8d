#include "sensor/acquisition.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdint>
#include <memory>
#include <string>

#include "common/error.h"
#include "common/log_fields.h"
#include "sensor/program.h"
#include "common/program_state.h"
#include "common/step_runner.h"
#include "common/steps.h"
#include "screen/console.h"
#include "services/event_log.h"
#include "services/file_system.h"
#include "screen/graphics.h"
#include "screen/key_wait.h"
#include "sensor/level_colors.h"
#include "sensor/map_box.h"
#include "sensor/sensor_link.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

constexpr int kGrey = kMapGrey;
constexpr int kRowBelowBox = Frame::kDataRows + 3;
// Two horizontal lines, then back to where they started.
const std::string kMarker = "\xC4\xC4\x1D\x1D";
constexpr std::string_view kWhereTheFrameGoes =
    "The frame is saved as PELM.DAT in the folder pelm was started in: free some space, or start pelm in a folder "
    "you may write to";

class AcquisitionScreen {
 public:
  explicit AcquisitionScreen(Program& program)
      : graphics_(program.graphics),
        state_(program.state),
        console_(program.console),
        sensor_(program.sensor),
        files_(program.files),
        steps_(program.trap),
        log_(program.log) {}

  bool run() {
    start_screen();
    const bool saving = state_.menu_choice == 1.0F;
    // Called by the menu itself (1, or 1.2 which rounds to it) nobody else
    // would hold a failed scan's report on screen before the menu returns.
    const bool from_menu = std::nearbyint(state_.menu_choice) == 1.0F;
    if (saving && !create_file()) {
      continue_after_failure(console_, kPressReturn);
      return false;
    }
    const bool complete = scan();
    if (saving && complete && !write_failed_) commit_file();
    file_.reset();  // without a commit this removes the new file and keeps the old
    console_.set_color(kGrey, 0, 0);  // 1820: as draw_map leaves it
    if (from_menu && !complete) continue_after_failure(console_, kPressReturn);
    if (saving && complete) {
      console_.print_at(22, 2, kPressReturn);  // 1830
      key_wait(console_);  // 1840
    }
    return complete;
  }

 private:
  // 1550 to 1640.
  void start_screen() {
    // Cleared after the switch, so the page shown is blank whichever mode
    // the caller left.
    graphics_.enter_text_mode();
    draw_box_and_legend(console_);
    console_.present();
  }

  // Errors of this screen are reported below the box, one row under the
  // other, never inside the map: the steps that can fail run with the
  // cursor parked there, and painting puts it back on the cell. Only the
  // cursor moves, so what the operator sees between two bytes is the same.
  template <class Operation>
  bool below_the_box(int step_number, Operation&& operation) {
    console_.set_cursor(report_row_, 1);
    const StepResult result = steps_.run(step_number, std::forward<Operation>(operation));
    report_row_ = std::min(console_.screen().cursor_row, kTextRows);
    return result == StepResult::kDone;
  }

  // 1650. Without the new file there is nothing to save into: the function ends.
  bool create_file() {
    const auto create = [&] {
      with_advice(kWhereTheFrameGoes, [&] { file_ = files_.create_replacing(kFrameFileName); });
    };
    return below_the_box(step::kCreateFrameFile, create) && file_ != nullptr;
  }

  bool scan() {
    const bool complete = read_frame();
    sensor_.end_scan(complete);
    return complete;
  }

  // A failed send or read ends the scan: the frame cannot be complete, and
  // the rest of the reply is dropped with the next request. A port that is
  // not open, or failed since the last scan, is opened again first, as part
  // of the send, so that a sensor attached late is found (1680).
  bool read_frame() {
    const auto send = [&] {
      sensor_.reopen_if_needed();
      sensor_.send_request();
    };
    if (!below_the_box(step::kScanSend, send)) return false;
    for (int row = 1; row <= Frame::kDataRows; ++row) {
      for (int col = 1; col <= Frame::kDataCols; ++col) {
        std::uint8_t raw = 0;
        if (!below_the_box(step::kScanRead, [&] { raw = sensor_.read_byte(); })) return false;
        take(row, col, static_cast<float>(raw));
      }
    }
    return true;
  }

  // 1730 to 1780 for one raw value. The terminal is shown the map once the
  // bytes that came together are painted: at the line rate that is after
  // each byte, and a burst (a busy moment, a fast line) costs one present.
  void take(int row, int col, float value) {
    state_.frame.set(row, col, value);
    if (file_ != nullptr && !write_failed_) write_value(value);
    paint_cell(console_, row, col, value);
    const bool last = row == Frame::kDataRows && col == Frame::kDataCols;
    if (last || !sensor_.has_buffered_byte()) console_.present();
  }

  // 1750. One failed write ends the save: a single report, and the stored
  // frame stays as it was, since a file with a gap would be no frame at all.
  void write_value(float value) {
    const auto write = [&] { with_advice(kWhereTheFrameGoes, [&] { file_->write_line(frame_file_line(value)); }); };
    write_failed_ = !below_the_box(step::kWriteValue, write);
  }

  // 1810. A failed commit leaves the stored frame as it was; the report says
  // so and the screen goes on to its prompt.
  void commit_file() {
    const auto commit = [&] { with_advice(kWhereTheFrameGoes, [&] { file_->commit(); }); };
    if (below_the_box(step::kCloseFrameFile, commit)) {
      log_.write("save" + log_field("file", kFrameFileName));
    }
  }

  Graphics& graphics_;
  ProgramState& state_;
  Console& console_;
  SensorLink& sensor_;
  FileSystem& files_;
  StepRunner& steps_;
  EventLog& log_;
  std::unique_ptr<OutputFile> file_;
  bool write_failed_ = false;
  int report_row_ = kRowBelowBox;
};

}  // namespace

void draw_box_and_legend(Console& console) { draw_map_box(console, level_numbers()); }

void paint_cell(Console& console, int row, int col, float value) {
  paint_map_cell(console, row, col, level_color(value));
  if (col != Frame::kDataCols) {
    console.set_color(kGrey, 0, 0);
    console.print(kMarker);
  }
}

void draw_map(Console& console, const Frame& frame) {
  draw_box_and_legend(console);
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) paint_cell(console, row, col, frame.at(row, col));
  }
  console.set_color(kGrey, 0, 0);
}

bool acquire(Program& program) { return AcquisitionScreen(program).run(); }

}  // namespace pelm
