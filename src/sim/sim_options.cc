#include "sim/sim_options.h"

#include <charconv>
#include <cmath>
#include <string>

#include "sim/frame_generator.h"
#include "sim/frame_replay.h"

namespace pelm::sim {
namespace {

template <class Number>
Number number_of(std::string_view option, std::string_view text) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size()) {
    throw UsageError(std::string(option) + " needs a number, not '" + std::string(text) + "'");
  }
  return value;
}

// Walks the arguments, handing out an option's value.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string_view>& args) : args_(args) {}
  bool done() const { return next_ >= args_.size(); }
  std::string_view take() { return args_[next_++]; }
  std::string_view value_of(std::string_view option) {
    if (done()) throw UsageError(std::string(option) + " needs a value");
    return take();
  }
  bool next_is_value() const { return !done() && !args_[next_].starts_with("--"); }

 private:
  const std::vector<std::string_view>& args_;
  std::size_t next_ = 0;
};

void parse_angle(SimOptions& options, std::string_view text) {
  const double angle = number_of<double>("--angle", text);
  if (!(std::fabs(angle) < 90.0)) throw UsageError("--angle must lie between -90 and 90 degrees");
  options.angle_deg = angle;
}

void parse_offset(SimOptions& options, std::string_view text) {
  const double offset = number_of<double>("--offset", text);
  if (!(std::fabs(offset) <= 16.0)) throw UsageError("--offset must lie between -16 and 16 rows");
  options.offset_rows = offset;
}

void parse_one(Arguments& args, std::string_view option, SensorCommandLine& line) {
  SimOptions& options = line.options;
  if (option == "--help" || option == "-h") {
    line.help = true;
  } else if (option == "--angle") {
    parse_angle(options, args.value_of(option));
  } else if (option == "--offset") {
    parse_offset(options, args.value_of(option));
  } else if (option == "--replay") {
    if (!args.next_is_value()) throw UsageError("--replay needs at least one file");
    while (args.next_is_value()) line.replay_files.emplace_back(args.take());
  } else if (option == "--fast") {
    options.fast = true;
  } else if (option == "--silent") {
    options.silent = true;
  } else if (option == "--hangup-after") {
    options.hangup_after = number_of<std::uint64_t>(option, args.value_of(option));
  } else if (option == "--seed") {
    options.seed = number_of<std::uint32_t>(option, args.value_of(option));
  } else {
    throw UsageError("unknown option '" + std::string(option) + "'");
  }
}

}  // namespace

const char* const kSensorUsage =
    "usage: pelm-sensor [options]\n"
    "Simulates the tactile sensor on a pseudo-terminal. Prints the device to\n"
    "open on the first line, then answers each scan request with one frame\n"
    "until it gets SIGINT or SIGTERM.\n"
    "\n"
    "  --angle DEG        the part's edge crosses the pad at DEG degrees (-90..90)\n"
    "  --offset ROWS      the edge lies ROWS rows below the centre row 8\n"
    "                     (without these two the part lies differently each scan)\n"
    "  --replay FILE...   send the frames of these frame files or recordings\n"
    "                     in turn\n"
    "  --fast             answer at once instead of at 9600 baud\n"
    "  --hangup-after N   the line goes dead after N reply bytes in all\n"
    "  --silent           never answer\n"
    "  --seed N           start the generated parts from seed N (default 1)\n"
    "  --help             show this text\n";

SensorCommandLine parse_sensor_command_line(const std::vector<std::string_view>& args) {
  SensorCommandLine line;
  Arguments walk(args);
  while (!walk.done()) parse_one(walk, walk.take(), line);
  if (!line.replay_files.empty() && (line.options.angle_deg || line.options.offset_rows)) {
    throw UsageError("--replay sends its frames as they are: no --angle or --offset with it");
  }
  return line;
}

std::unique_ptr<FrameSource> make_frame_source(const SimOptions& options) {
  if (!options.replay.empty()) return std::make_unique<ReplayedFrames>(options.replay);
  return std::make_unique<GeneratedFrames>(options.seed, options.angle_deg, options.offset_rows);
}

}  // namespace pelm::sim
