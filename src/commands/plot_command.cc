#include "commands/plot_command.h"

#include <memory>
#include <optional>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/recording_series.h"
#include "commands/session.h"
#include "common/error.h"
#include "plot/plot.h"

namespace pelm {
namespace {

constexpr CommandRow kPlotRow{
    .name = "plot",
    .arguments = "RECORDING [--calibration FILE] -o OUT.png",
    .summary = "draw a recording over time as a picture",
    .details = "Draws the recording into the PNG picture OUT.png: on the left the total\n"
               "force in newtons against time (without --calibration, the sum of the\n"
               "counts), on the right the path of the centre of force over the pad (of\n"
               "the counts without a calibration), from a hollow ring to a filled one.\n"
               "Any calibration can be applied to any recording; a recording that names\n"
               "another one is said so on standard error.",
};

plot::LineChart time_chart(const RecordingSeries& series, bool calibrated) {
  plot::LineChart chart;
  chart.title = calibrated ? "Total force" : "Sum of counts";
  chart.x_title = "time (s)";
  chart.y_title = calibrated ? "N" : "counts";
  chart.y_low = 0.0;
  for (const RecordingSample& sample : series.samples) chart.points.push_back({sample.seconds, sample.total});
  return chart;
}

plot::GridPath centre_path(const RecordingSeries& series, bool calibrated) {
  plot::GridPath path;
  path.title = calibrated ? "Centre of force" : "Centre of the counts";
  path.rows = Frame::kDataRows;
  path.cols = Frame::kDataCols;
  for (const RecordingSample& sample : series.samples) {
    if (sample.row && sample.col) path.path.push_back({*sample.col, *sample.row});
  }
  return path;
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
    if (!options.given("-o")) throw UsageError("plot needs -o and the file to write");
    if (request_.output == "-") throw UsageError("plot writes a picture file: -o needs its name");
    request_.recording = files_[0];
  }

  CommandNeeds needs() const override { return {}; }

  int run(Session& session) override {
    std::optional<Calibration> calibration;
    if (!request_.calibration.empty()) calibration = read_calibration(session.files, request_.calibration);
    const RecordingSeries series = recording_series(session.files, request_.recording, calibration ? &*calibration : nullptr);
    const std::string& named = series.calibration_in_file;
    if (!named.empty() && (!calibration || calibration_id(*calibration) != named)) {
      session.err += "pelm plot: note: " + request_.recording + " was recorded under calibration " + named +
                     (calibration ? "; plotted under " + calibration_id(*calibration) : "; plotted as counts") + "\n";
    }
    const bool calibrated = calibration.has_value();
    const std::vector<std::uint8_t> png = plot::png_of(time_chart(series, calibrated), centre_path(series, calibrated));
    try {
      session.save_file(request_.output, png);
    } catch (const Error& e) {
      throw Error(e.code(), naming(request_.output, e.what()));
    }
    return kStatusDone;
  }

  const PlotRequest& request() const { return request_; }

 private:
  std::vector<std::string> files_;
  PlotRequest request_;
};

}  // namespace

CommandRow plot_row() {
  CommandRow row = kPlotRow;
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<PlotCommand>()); };
  return row;
}

const PlotRequest* plot_request_of(const Command& command) {
  const auto* plot = dynamic_cast<const PlotCommand*>(&command);
  return plot != nullptr ? &plot->request() : nullptr;
}

}  // namespace pelm
