/*
 * Turns the words of a calibrate command line into a request for one of two ways of working, then
 * carries it out. CalibrateCommand binds the options to its words, and its check notes which were
 * given and calls calibrate_request, which raises UsageError or fills either the interactive or
 * the recordings part, never both. needs and run go by that request, so check has to come before
 * them. The interactive way is handed to run_calibrate_session, while the recordings way is
 * calculated, written and summed up in run.
 */
#include "commands/calibration_commands.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "commands/session.h"
#include "commands/source_options.h"
#include "common/error.h"
#include "services/wall_clock.h"
#include "storage/recording.h"

namespace pelm {
namespace {

// These limits are written out again as numbers in the refusal messages below, so a change has to
// be made in both places.
constexpr std::size_t kMostAskedLevels = 10;  // what the screen has rows for
constexpr int kMostFrames = 10000;
constexpr float kMostKpa = 10000.0F;

constexpr CommandRow kCalibrateRow{
    .name = "calibrate",
    .arguments = "-o FILE [SOURCE] [--pad NAME] [--levels KPA,KPA,...] [--frames N]\n"
                 "       pelm calibrate -o FILE --level KPA=RECORDING... [--weight NEWTONS=RECORDING\n"
                 "       [--scale-to-weight]] [--pad NAME]",
    .summary = "calibrate the pad: counts to kPa for each element",
    .details = "At a terminal, guides you through the levels of uniform pressure (20, 50\n"
               "and 100 kPa unless --levels says others): \"apply 20 kPa over the whole pad,\n"
               "then press Enter\", then takes N frames (default 30) at each. Without a\n"
               "terminal it takes a recording for each level instead (--level KPA=FILE, at\n"
               "least two). For each element the calibration maps counts to pressure\n"
               "through the levels, straight between them; an element that never responds\n"
               "is dead and said so. A known weight (--weight NEWTONS=FILE, a recording of\n"
               "it) checks the calibration, or with --scale-to-weight scales it to read\n"
               "the weight right. FILE is JSON with the pad's name, the date, the levels,\n"
               "the frames, the software version and an id of its content; it is replaced\n"
               "only once whole. Esc cancels at a prompt.",
    .exit_statuses = "Exit status: 0 written, 1 cancelled, 2 bad usage, 3 a device or file\n"
                     "error, or frames that make no calibration (one line on standard error).",
    .takes_source = true,
};

float number_of(const std::string& option, std::string_view text, const std::string& needs) {
  float value = 0.0F;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: in '20kPa' parsing stops at the k, short of the end, and is
  // refused. from_chars does accept 'inf' and 'nan', which the finite test turns away.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw UsageError(option + " needs " + needs + ", not '" + std::string(text) + "'");
  }
  return value;
}

float pressure_of(const std::string& option, std::string_view text) {
  const float kpa = number_of(option, text, "a pressure in kPa above 0");
  // Zero and negative numbers pass number_of and are refused here. 10000 itself is allowed.
  if (!(kpa > 0.0F && kpa <= kMostKpa)) throw UsageError(option + " needs a pressure above 0 and up to 10000 kPa");
  return kpa;
}

// NUMBER=FILE, as --level and --weight take them.
std::pair<std::string_view, std::string> number_and_file(const std::string& option, const std::string& text) {
  // The first '=' divides, so a file name may hold more of them: '50.5=b=c.csv' is 50.5 and
  // 'b=c.csv'. An empty number, as in '=a.csv', gets through here and is refused by the caller's
  // number_of.
  const std::size_t at = text.find('=');
  if (at == std::string::npos || at + 1 == text.size()) {
    throw UsageError(option + " needs NUMBER=RECORDING, not '" + text + "'");
  }
  // The number is a view into text, which must outlive the result. The file name is a copy.
  return {std::string_view(text).substr(0, at), text.substr(at + 1)};
}

std::vector<float> asked_levels(const std::string& text) {
  std::vector<float> levels;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    // Without a comma the count is npos and substr takes all that is left. A comma at the end
    // leaves an empty last piece, which pressure_of refuses.
    levels.push_back(pressure_of("--levels", rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (levels.size() < 2 || levels.size() > kMostAskedLevels) throw UsageError("--levels takes 2 to 10 pressures");
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Compares the parsed numbers and not their spelling, so '20,20.0' counts as a repeat.
      if (levels[i] == levels[j]) throw UsageError("--levels names a pressure twice");
    }
  }
  return levels;
}

RecordingsCalibration from_recordings(const CalibrateWords& words) {
  RecordingsCalibration request;
  for (const std::string& text : words.level_recordings) {
    const auto [kpa, file] = number_and_file("--level", text);
    request.levels.push_back({pressure_of("--level", kpa), file});
  }
  // Counted after the loop, so a malformed --level is reported before a missing one. A pressure
  // given twice is not looked for here.
  if (request.levels.size() < 2) throw UsageError("calibrate from recordings needs at least two --level KPA=RECORDING");
  if (request.levels.size() > kMostLevels) throw UsageError("calibrate takes at most 16 levels");
  if (words.weight_given) {
    const auto [newtons, file] = number_and_file("--weight", words.weight);
    const float weight = number_of("--weight", newtons, "a weight in newtons above 0");
    // The 10000 of kMostKpa serves here as the bound in newtons.
    if (!(weight > 0.0F && weight <= kMostKpa)) throw UsageError("--weight needs a weight above 0 and up to 10000 N");
    request.weight = WeightRecording{weight, file};
  }
  if (words.scale_to_weight && !request.weight) throw UsageError("--scale-to-weight needs --weight");
  request.scale_to_weight = words.scale_to_weight;
  return request;
}

CalibrateOptions at_the_terminal(const CalibrateWords& words) {
  // Reached when no --level was given, so a weight has no recordings to go with and is refused
  // instead of ignored.
  if (words.weight_given || words.scale_to_weight) throw UsageError("--weight takes a recording: it goes with --level");
  CalibrateOptions options;
  // Without --levels or --frames the defaults of CalibrateOptions stand.
  if (words.levels_given) options.levels_kpa = asked_levels(words.levels);
  if (words.frames_given) {
    const float frames = number_of("--frames", words.frames, "a number of frames, 1 to 10000");
    // The range is tested before the cast, and the floor test refuses 2.5. A float holds whole
    // numbers up to 10000 exactly, so the cast loses nothing.
    if (!(frames >= 1.0F && frames <= kMostFrames) || frames != std::floor(frames)) {
      throw UsageError("--frames needs a number of frames, 1 to 10000");
    }
    options.frames = static_cast<int>(frames);
  }
  return options;
}

class CalibrateCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    bind_source(options, source_);
    options.value("-o,--output", words_.output, "FILE", "the calibration file to write", "a file name");
    options.value("--pad", words_.pad, "NAME", "the pad's name (asked for at the terminal without it)", "a name");
    options.value("--levels", words_.levels, "KPA,KPA,...", "the pressures to ask for (default 20,50,100)",
                  "pressures in kPa, as in 20,50,100");
    options.value("--frames", words_.frames, "N", "frames to take at each level (default 30)", "a number of frames");
    options.values("--level", words_.level_recordings, "KPA=RECORDING",
                   "a recording of the pad under KPA all over; two or more, without a terminal");
    options.value("--weight", words_.weight, "NEWTONS=RECORDING", "a recording of a known weight, to check by",
                  "a weight and a recording, as in 10=weight.csv");
    options.flag("--scale-to-weight", words_.scale_to_weight, "scale the calibration so the weight reads right");
  }

  void check(const OptionBinder& options) override {
    // The flags tell an option that was left out from one given with an empty text. --level needs
    // none, as its list is empty when it was not given.
    words_.output_given = options.given("-o");
    words_.pad_given = options.given("--pad");
    words_.levels_given = options.given("--levels");
    words_.frames_given = options.given("--frames");
    words_.weight_given = options.given("--weight");
    request_ = calibrate_request(words_, source_given(options, source_));
    source_options_ = source_options(options, source_);
  }

  CommandNeeds needs() const override {
    // Sensor and terminal are asked for by the interactive way alone, so calibrating from
    // recordings works where there is neither.
    const bool interactive = request_.interactive.has_value();
    return {.sensor = interactive, .terminal = interactive, .source = source_options_};
  }

  int run(Session& session) override {
    if (request_.interactive) {
      std::string report;
      // This way dereferences session.program, which must not be null here. The report goes to
      // standard output on status 0 and to standard error otherwise.
      const int status = run_calibrate_session(*request_.interactive, *session.program, session.waits, session.wall, report);
      (status == 0 ? session.out : session.err) += report;
      return status;
    }
    // A copy, so that stamping the date leaves the checked request as it was.
    RecordingsCalibration recordings = *request_.recordings;
    recordings.info.date = timestamp_text(session.wall.local_now());
    Calibration calibration;
    // Frames that make no calibration end here with one line and a failed status, before anything
    // is written. Other exceptions pass on to the caller.
    try {
      calibration = calibrate_from_recordings(session.files, recordings);
    } catch (const CalibrationError& error) {
      session.err += "pelm calibrate: " + std::string(error.what()) + "\n";
      return kStatusFailed;
    }
    write_calibration(session.files, request_.output, calibration);
    for (const std::string& line : calibration_summary(calibration, request_.output)) session.out += line + "\n";
    return kStatusDone;
  }

  const CalibrateRequest& request() const { return request_; }

 private:
  SourceWords source_;
  CalibrateWords words_;
  CalibrateRequest request_;
  Options source_options_;
};

}  // namespace

CalibrateRequest calibrate_request(const CalibrateWords& words, bool source_given) {
  if (!words.output_given) throw UsageError("calibrate needs -o and the calibration file to write");
  if (words.output == "-") throw UsageError("calibrate writes a file: -o needs its name");
  CalibrateRequest request;
  request.output = words.output;
  std::string pad;
  if (words.pad_given) {
    // An empty problem means the name will do. Without --pad the name stays empty in the request.
    if (const std::string problem = pad_name_problem(words.pad); !problem.empty()) throw UsageError("--pad: " + problem);
    pad = words.pad;
  }
  // One --level is enough to choose the recordings way. Options of the terminal way are then
  // refused, so that a mixed command line does not lose half its meaning in silence.
  if (!words.level_recordings.empty()) {
    if (source_given) throw UsageError("--level takes recordings: no --port or --simulate with it");
    if (words.levels_given || words.frames_given) throw UsageError("--levels and --frames are for the terminal, not --level");
    request.recordings = from_recordings(words);
    request.recordings->info.pad_name = pad;
  } else {
    request.interactive = at_the_terminal(words);
    request.interactive->pad_name = pad;
    request.interactive->output = words.output;
  }
  return request;
}

CommandRow calibrate_row() {
  // The constant row holds the texts. The copy gets the maker, which returns a new command at each
  // call.
  CommandRow row = kCalibrateRow;
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<CalibrateCommand>()); };
  return row;
}

const CalibrateRequest* calibrate_request_of(const Command& command) {
  // The cast gives null for another kind of command. Otherwise the result points into the command
  // and lasts as long as it does.
  const auto* calibrate = dynamic_cast<const CalibrateCommand*>(&command);
  return calibrate != nullptr ? &calibrate->request() : nullptr;
}

}  // namespace pelm
