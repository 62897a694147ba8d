#include "commands/export_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "commands/session.h"
#include "control/output_target.h"

#ifdef PELM_HAVE_HDF5
#include "hdf5/export_command.h"
#endif

namespace pelm {
namespace {

constexpr CommandRow kExportRow{
    .name = "export",
    .arguments = "RECORDING [--calibration FILE] -o OUT.h5",
    .summary = "write a recording as an HDF5 file",
    .details = "Writes the frames of RECORDING (a file pelm record or the live view wrote)\n"
               "into the HDF5 file OUT.h5: the dataset frames (N x 16 x 10 raw values,\n"
               "uint8, compressed), time (milliseconds since 1970 UTC, with the UTC offset\n"
               "as an attribute) and the pad's attributes. With --calibration (or pelm.conf's\n"
               "calibration) also pressure_kpa (N x 16 x 10, float32, NaN for a dead\n"
               "element) and the calibration's id; a recording made under another\n"
               "calibration is said so on standard error. OUT.h5 appears whole or not at\n"
               "all; with -o -, the file goes to standard output.",
};

class ExportCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.arguments("RECORDING", words_, "the recording to export");
    options.value("-o,--output", output_, "OUT.h5", "the HDF5 file to write (-: standard output)", "a file name");
    options.value("--calibration", calibration_, "FILE", "add the pressure under this calibration",
                  "a calibration file");
  }

  void check(const OptionBinder& options) override {
    if (words_.size() > 1) throw UsageError("unexpected argument '" + words_[1] + "'");
    if (words_.empty()) throw UsageError("export needs RECORDING, the recording to export");
    if (!options.given("-o")) throw UsageError("export needs -o and the file to write");
    calibration_ = chosen_calibration(options, calibration_);
  }

  CommandNeeds needs() const override { return {}; }

  const std::string& calibration() const { return calibration_; }

  int run(Session& session) override {
#ifdef PELM_HAVE_HDF5
    const auto say = [&session](const std::string& line) { session.err += "pelm export: " + line + "\n"; };
    // Standard output and nowhere are told by name, before the file system
    // is asked.
    ImageSink put;
    if (output_target(output_) == OutputTarget::kStandardOutput) {
      put = [&session](const std::vector<std::uint8_t>& image) { session.out.assign(image.begin(), image.end()); };
    } else if (output_target(output_) == OutputTarget::kDiscard) {
      put = [](const std::vector<std::uint8_t>&) {};
    }
    return run_export({.recording = words_.front(), .output = output_name(output_), .calibration = calibration_},
                      session.files, say, put);
#else
    (void)session;
    session.err += "pelm export: this pelm was built without HDF5 (libhdf5-dev)\n";
    return kStatusFailed;
#endif
  }

 private:
  std::vector<std::string> words_;
  std::string output_;
  std::string calibration_;
};

}  // namespace

CommandRow export_row() {
  CommandRow row = kExportRow;
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<ExportCommand>()); };
  return row;
}

const std::string* export_calibration_of(const Command& command) {
  const auto* exporting = dynamic_cast<const ExportCommand*>(&command);
  return exporting != nullptr ? &exporting->calibration() : nullptr;
}

}  // namespace pelm
