/*
 * Turns the sensor program's words into options and picks the frame source those options ask for.
 * SensorParser lets CLI11 sort the words into members, then checks and converts the texts itself;
 * parse_sensor_command_line next refuses options that exclude each other. The files of --replay
 * come back in SensorCommandLine::replay_files, while make_frame_source reads
 * SimOptions::replay_files, so the caller has to carry them over in between.
 */
#include "sim/sim_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <string>

#include "files/posix_file_system.h"
#include "sim/frame_generator.h"
#include "sim/frame_replay.h"

namespace pelm::sim {
namespace {

// from_chars stops at the first character it cannot use, so `end` is compared with the end of the
// text: "5deg" reads as 5 and is still refused. A value too large for Number is an error too, and
// so is a minus sign for an unsigned one.
template <class Number>
Number number_of(std::string_view option, std::string_view text) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size()) {
    throw UsageError(std::string(option) + " needs a number, not '" + std::string(text) + "'");
  }
  return value;
}

void parse_angle(SimOptions& options, std::string_view text) {
  const double angle = number_of<double>("--angle", text);
  // from_chars also reads "nan" as a double. Every comparison with NaN is false, so the negated
  // form refuses it, where `fabs(angle) >= 90.0` would let it through.
  if (!(std::fabs(angle) < 90.0)) throw UsageError("--angle must lie between -90 and 90 degrees");
  options.angle_deg = angle;
}

void parse_offset(SimOptions& options, std::string_view text) {
  const double offset = number_of<double>("--offset", text);
  if (!(std::fabs(offset) <= 16.0)) throw UsageError("--offset must lie between -16 and 16 rows");
  options.offset_rows = offset;
}

// The command line through CLI11. Values are taken as words and read here,
// so that each wrong one is told in the program's own words; an option
// takes a value only where one follows, so a missing one is told as well.
class SensorParser {
 public:
  SensorParser()
      : app_("Simulates the tactile sensor on a pseudo-terminal. Prints the device to\n"
             "open on the first line, then answers each scan request with one frame\n"
             "until it gets SIGINT or SIGTERM.",
             "pelm-sensor") {
    // Takes away CLI11's own help flag, which ends the parse by throwing a ParseError; parse()
    // would turn that into a UsageError. The flag added next just sets help_.
    app_.set_help_flag();
    app_.add_flag("-h,--help", help_, "show this text")->disable_flag_override();
    app_.get_formatter()->column_width(22);
    // Words that fit no option are collected in remaining() instead of thrown, so that parse() can
    // name them.
    app_.allow_extras();
    value("--angle", angle_, "DEG", "the part's edge crosses the pad at DEG degrees (-90..90)");
    value("--offset", offset_, "ROWS",
          "the edge lies ROWS rows below the centre row 8 (without these two the part lies differently each scan)");
    replay_ = app_.add_option("--replay", line_.replay_files,
                              "send the frames of these frame files or recordings in turn")
                  ->type_name("FILE")
                  ->expected(0, CLI::detail::expected_max_vector_size);
    app_.add_flag("--fast", line_.options.fast, "answer at once instead of at 9600 baud")->disable_flag_override();
    value("--hangup-after", hangup_, "N", "the line goes dead after N reply bytes in all");
    value("--link", line_.options.link, "PATH",
          "also serve the device as the link PATH, removed when the line goes dead or the sensor ends");
    app_.add_flag("--silent", line_.options.silent, "never answer")->disable_flag_override();
    value("--seed", seed_, "N", "start the generated parts from seed N (default 1)");
    add_line_options();
    pad_options();
  }

  SensorCommandLine parse(const std::vector<std::string_view>& args) {
    std::vector<std::string> words(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
      app_.parse(words);
    } catch (const CLI::ParseError& e) {
      throw UsageError(plain(e.what()));
    }
    if (!app_.remaining().empty()) {
      const std::string word = app_.remaining().front();
      throw UsageError(word.starts_with("-") ? "unknown option '" + word + "'" : "unexpected argument '" + word + "'");
    }
    // This has to come before read_values(), where an empty text means the option was not given: a
    // bare --seed would otherwise pass and keep the default seed.
    for (const auto& [option, text] : values_) {
      if (option->count() > 0 && text->empty()) throw UsageError(option->get_name() + " needs a value");
    }
    std::erase(line_.replay_files, "");  // the word --replay alone
    if (replay_->count() > 0 && line_.replay_files.empty()) throw UsageError("--replay needs at least one file");
    read_values();
    return line_;
  }

  std::string help() const { return app_.help(); }

 private:
  void pad_options() {
    value("--gains", gains_, "SPREAD", "with --load: the elements' gains spread over 1 +- SPREAD (default 0.2)");
    app_.add_option("--load", loads_, "press the pad with uniform:KPA or weight:NEWTONS@ROW,COL,RADIUS_MM; "
                                      "again for the loads that follow")
        ->type_name("LOAD")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app_.add_flag("--next-load-on-enter", line_.options.pad.next_load_on_input,
                  "each line on standard input moves to the next --load")
        ->disable_flag_override();
    app_.add_flag("--print-truth", line_.options.pad.print_truth,
                  "print the pad's gains, response and loads as JSON and end")
        ->disable_flag_override();
  }

  // The one error CLI11 words itself that a user meets: a flag given a value.
  static std::string plain(const std::string& message) {
    // "fast was given a disallowed flag override" becomes "--fast takes no value"; a message
    // without that phrase is passed on unchanged.
    const std::size_t at = message.find(" was given a disallowed flag override");
    return at == std::string::npos ? message : "--" + message.substr(0, at) + " takes no value";
  }

  // Adds an option whose value is kept as text. The value may be missing, which leaves the text
  // empty for parse() to refuse, and the last of several wins: --seed 3 --seed 4 gives 4. `into`
  // is written during the parse and read again through values_, so it must live as long as the
  // parser.
  void value(const std::string& name, std::string& into, const std::string& type, const std::string& description) {
    CLI::Option* option = app_.add_option(name, into, description)
                              ->type_name(type)
                              ->expected(0, 1)
                              ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    values_.emplace_back(option, &into);
  }

  // The simulated line's options, kept apart from the rest.
  void add_line_options() {
    app_.add_flag("--line", line_flag_, "make parts as a production line does: good ones varying a little")
        ->disable_flag_override();
    value("--defects", defects_, "RATE", "with --line, a share RATE (0..1) of bad parts: too little contact, a missing region, a twist");
    value("--hold", hold_, "N", "with --line, each part lies N scans, then the pad is empty as long (--gap)");
    value("--gap", gap_, "N", "with --line, N scans of an empty pad between parts");
  }

  void read_line_values() {
    // Any one of the four turns the line on, so --defects 0.1 works without --line. With none of
    // them options.line stays empty, and make_frame_source goes on to the other sources.
    const bool any = line_flag_ || !defects_.empty() || !hold_.empty() || !gap_.empty();
    if (!any) return;
    LineOptions line;
    if (!defects_.empty()) {
      line.defect_rate = number_of<double>("--defects", defects_);
      if (!(line.defect_rate >= 0.0 && line.defect_rate <= 1.0)) throw UsageError("--defects must lie between 0 and 1");
    }
    constexpr int kLongestStay = 100000;
    if (!hold_.empty()) line.hold_scans = number_of<int>("--hold", hold_);
    if (line.hold_scans < 1 || line.hold_scans > kLongestStay) throw UsageError("--hold must lie between 1 and 100000");
    // Without --gap the gap follows a given --hold: --hold 5 means 5 scans with the part and 5
    // without. With neither, LineOptions' own gap stands. A gap of 0 is allowed, a hold of 0 is
    // not.
    if (!gap_.empty()) {
      line.gap_scans = number_of<int>("--gap", gap_);
    } else if (!hold_.empty()) {
      line.gap_scans = line.hold_scans;
    }
    if (line.gap_scans < 0 || line.gap_scans > kLongestStay) throw UsageError("--gap must lie between 0 and 100000");
    line_.options.line = line;
  }

  void read_values() {
    read_line_values();
    SimOptions& options = line_.options;
    if (!angle_.empty()) parse_angle(options, angle_);
    if (!offset_.empty()) parse_offset(options, offset_);
    if (!hangup_.empty()) options.hangup_after = number_of<std::uint64_t>("--hangup-after", hangup_);
    if (!seed_.empty()) options.seed = number_of<std::uint32_t>("--seed", seed_);
    read_pad_options(options.pad, gains_, loads_);
    // Set last, after the values have been read: --help beside a wrong value still ends in the
    // UsageError.
    line_.help = help_;
  }

  CLI::App app_;
  SensorCommandLine line_;
  std::string angle_, offset_, hangup_, seed_, gains_;
  std::vector<std::string> loads_;
  std::string defects_, hold_, gap_;
  bool line_flag_ = false;
  bool help_ = false;
  CLI::Option* replay_ = nullptr;
  // Pointers to options owned by app_ and to texts inside this object, so a parser must stay where
  // it was built.
  std::vector<std::pair<const CLI::Option*, const std::string*>> values_;
};

}  // namespace

std::string sensor_usage() { return SensorParser().help(); }

SensorCommandLine parse_sensor_command_line(const std::vector<std::string_view>& args) {
  SensorCommandLine line = SensorParser().parse(args);
  // Asks whether an angle or offset was given, not what it is: --angle 0 is refused beside
  // --replay too.
  if (!line.replay_files.empty() && (line.options.angle_deg || line.options.offset_rows)) {
    throw UsageError("--replay sends its frames as they are: no --angle or --offset with it");
  }
  if (line.options.line && (!line.replay_files.empty() || line.options.angle_deg || line.options.offset_rows)) {
    throw UsageError("--line places its parts itself: no --replay, --angle or --offset with it");
  }
  const PadOptions& pad = line.options.pad;
  if (!pad.loads.empty() && (!line.replay_files.empty() || line.options.angle_deg || line.options.offset_rows ||
                             line.options.line)) {
    throw UsageError("--load presses the pad itself: no --replay, --angle, --offset or --line with it");
  }
  if (pad.loads.empty() && (pad.print_truth || pad.next_load_on_input)) {
    throw UsageError("--print-truth and --next-load-on-enter need a --load");
  }
  return line;
}

// The first source that applies wins: files, frames held in memory, the line, the loaded pad, then
// generated parts. The command line refuses such mixes, but a SimOptions filled in otherwise can
// hold several, and then this order decides.
std::unique_ptr<FrameSource> make_frame_source(const SimOptions& options) {
  if (!options.replay_files.empty()) {
    return std::make_unique<FileReplay>(std::make_unique<PosixFileSystem>(), options.replay_files);
  }
  if (!options.replay.empty()) return std::make_unique<ReplayedFrames>(options.replay);
  if (options.line) return std::make_unique<LineFrames>(options.seed, *options.line);
  if (!options.pad.loads.empty()) {
    return std::make_unique<PressedPad>(options.seed, options.pad, options.pad.next_load_on_input ? 0 : -1);
  }
  return std::make_unique<GeneratedFrames>(options.seed, options.angle_deg, options.offset_rows);
}

}  // namespace pelm::sim
