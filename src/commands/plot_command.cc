/*
 * Draws a recording as two charts side by side in one PNG. check gathers the file names into a
 * PlotRequest; run then reads the calibration, turns the recording into a series of samples,
 * builds both charts from that one series and writes the picture. The calibration decides both the
 * numbers in the series and the titles, so the same choice has to reach recording_series and the
 * two chart functions.
 */
#include "commands/plot_command.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/recording_series.h"
#include "commands/session.h"
#include "common/error.h"
#include "chart/chart.h"

namespace pelm {
namespace {

// The size of the whole picture, which the two charts share.
constexpr int kWidth = 1200, kHeight = 600;

constexpr CommandRow kPlotRow{
    .name = "plot",
    .arguments = "RECORDING [--calibration FILE] -o OUT.png",
    .summary = "draw a recording over time as a picture",
    .details = "Draws the recording into the PNG picture OUT.png: on the left the total\n"
               "force in newtons against time (without --calibration, the sum of the\n"
               "counts), on the right the path of the centre of force over the pad (of\n"
               "the counts without a calibration), from its start (a dot) to its end (a\n"
               "cross).\n"
               "Any calibration can be applied to any recording; a recording that names\n"
               "another one is said so on standard error.",
};

chart::Chart time_chart(const RecordingSeries& series, bool calibrated) {
  chart::Chart chart;
  chart.title = calibrated ? "Total force" : "Sum of counts";
  chart.x.title = "time (s)";
  chart.y.title = calibrated ? "N" : "counts";
  chart.y.low = 0.0;
  chart::Series line;
  // Starting from zero means that a recording without a positive total leaves most at 0, and the
  // axis then keeps the chart's own default for its high end instead of a range from 0 to 0.
  double most = 0.0;
  for (const RecordingSample& sample : series.samples) {
    line.points.push_back({sample.seconds, sample.total});
    most = std::max(most, sample.total);
  }
  // A highest total of 200, for example, puts the top of the axis at 220.
  if (most > 0.0) chart.y.high = most * 1.1;  // room above the line
  chart.series.push_back(std::move(line));
  return chart;
}

// The pad as it lies: row 1 at the top, the columns across.
chart::Chart centre_chart(const RecordingSeries& series, bool calibrated) {
  chart::Chart chart;
  chart.title = calibrated ? "Centre of force" : "Centre of the counts";
  // Rows and columns count from 1 and a centre lies in the middle of its cell, so half a cell is
  // added on each side: column 1 covers 0.5 to 1.5.
  chart.x = {.title = "column", .low = 0.5, .high = Frame::kDataCols + 0.5};
  chart.y = {.title = "row", .low = 0.5, .high = Frame::kDataRows + 0.5, .downward = true};
  chart::Series path{.label = "", .points = {}, .mark = chart::Mark::kLine, .colour = chart::kRed};
  for (const RecordingSample& sample : series.samples) {
    // A sample without a centre is left out, so the path joins the samples before and after it
    // directly.
    if (sample.row && sample.col) path.points.push_back({*sample.col, *sample.row});
  }
  if (!path.points.empty()) {
    // The end points are read while path still owns its points; the move into the chart has to
    // come after this. With a single point both marks fall on the same spot, and with none there
    // are no marks at all.
    chart.series.push_back({.label = "start", .points = {path.points.front()}, .mark = chart::Mark::kDots,
                            .colour = chart::kGreen});
    chart.series.push_back({.label = "end", .points = {path.points.back()}, .mark = chart::Mark::kCrosses,
                            .colour = chart::kBlack});
  }
  // The path goes in front of its marks in the list, and is there even when it has no points.
  chart.series.insert(chart.series.begin(), std::move(path));
  return chart;
}

class PlotCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.arguments("RECORDING", files_, "RECORDING, a recording (pelm record, or r in pelm live)");
    options.value("--calibration", request_.calibration, "FILE", "plot force under this calibration",
                  "a calibration file");
    options.value("-o,--output", request_.output, "FILE", "the picture file to write", "a file name");
  }

  void check(const OptionBinder& options) override {
    if (files_.empty()) throw UsageError("plot needs RECORDING, a recording");
    if (files_.size() > 1) throw UsageError("unexpected argument '" + files_[1] + "'");
    // Asks whether the option was given, so that leaving it out is told apart from the "-" refused
    // next.
    if (!options.given("-o")) throw UsageError("plot needs -o and the file to write");
    if (request_.output == "-") throw UsageError("plot writes a picture file: -o needs its name");
    request_.recording = files_[0];
    // The calibration to use is settled with the binder at hand, and run reads only the request.
    request_.calibration = chosen_calibration(options, request_.calibration);
  }

  CommandNeeds needs() const override { return {}; }

  int run(Session& session) override {
    const std::optional<Calibration> calibration = read_chosen_calibration(session.files, request_.calibration);
    const RecordingSeries series = recording_series(session.files, request_.recording, calibration ? &*calibration : nullptr);
    // A reference into series, so series has to outlive it.
    const std::string& named = series.calibration_in_file;
    // The note appears when the recording names a calibration and the plot uses another one or
    // none. It is only a note: the picture is still drawn and the status stays the same. A
    // recording that names no calibration gives no note.
    if (!named.empty() && (!calibration || calibration_id(*calibration) != named)) {
      session.err += "pelm plot: note: " + request_.recording + " was recorded under calibration " + named +
                     (calibration ? "; plotted under " + calibration_id(*calibration) : "; plotted as counts") + "\n";
    }
    const bool calibrated = calibration.has_value();
    // The picture is complete in memory before the output is touched, so a failure while drawing
    // does not reach write_file.
    const std::vector<std::uint8_t> png =
        chart::png_of({time_chart(series, calibrated), centre_chart(series, calibrated)}, kWidth, kHeight);
    try {
      session.write_file(request_.output, png);
    } catch (const Error& e) {
      // Keeps the error's code and adds the file's name to the message.
      throw Error(e.code(), naming(request_.output, e.what()));
    }
    return kStatusDone;
  }

  // Complete only after check, which fills in the recording and settles the calibration.
  const PlotRequest& request() const { return request_; }

 private:
  std::vector<std::string> files_;
  PlotRequest request_;
};

}  // namespace

CommandRow plot_row() {
  // The constant row has no make, so a copy is taken and make is set on it.
  CommandRow row = kPlotRow;
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<PlotCommand>()); };
  return row;
}

const PlotRequest* plot_request_of(const Command& command) {
  // The cast on a pointer gives null for another kind of command, where a cast on a reference
  // would throw.
  const auto* plot = dynamic_cast<const PlotCommand*>(&command);
  return plot != nullptr ? &plot->request() : nullptr;
}

}  // namespace pelm
