/*
 * Turns the words given after live and record into checked options and hands them to the live view
 * or the recorder. A command object goes through bind, check, prepare and run in that order: bind
 * ties the option texts to word structs, check makes options of them or throws UsageError, prepare
 * may end the command early, and run does the work. The checks that need nothing but the words sit
 * in live_options and record_options. The command classes stay private to the unnamed namespace;
 * the rows offer them through a factory, and the request functions let tests see their options.
 */
#include "commands/live_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "calibration/calibration_file.h"
#include "common/error.h"
#include "live/live_timing.h"
#include "live/record.h"
#include "commands/plant_words.h"
#include "commands/session.h"
#include "commands/source_options.h"
#include "commands/station_command_support.h"
#include "plant/plant_link.h"

namespace pelm {
namespace {

// The top of the --tare range; the usage message is built from it, so the two stay in step.
constexpr int kMostTareFrames = 100000;

// Parses the whole of text or throws UsageError. std::from_chars stops at the first character it
// cannot use, so "3.5" read as an int leaves ".5" over and is refused by the end check; a value
// too big for the type is refused through err. Negative numbers pass, and so does "nan" for a
// double, so callers must check the range themselves.
template <class Number>
Number number_of(const std::string& option, const std::string& text, const std::string& needs) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || err != std::errc() || end != text.data() + text.size()) {
    throw UsageError(option + " needs " + needs + ", not '" + text + "'");
  }
  return value;
}

// The line breaks in these texts are set by hand, and designated initializers must keep the order
// in which CommandRow declares its fields. The factory, make, is left out here and set in
// live_row, since LiveCommand is declared further down.
constexpr CommandRow kLiveRow{
    .name = "live",
    .arguments = "[SOURCE | --replay FILE [--speed X]] [--scale fixed|auto|MAX] [--tare N]\n"
                 "       [--calibration FILE]",
    .summary = "show the pad's frames as they come, record them, replay a recording",
    .details = "Shows every frame as menu choice 1 does, with the frames per second, the\n"
               "contact area, the peak and the edge beside it. Keys: space pauses and goes\n"
               "on, s saves the frame shown to PELM.DAT, r starts and stops a recording\n"
               "(pelm-DATE-TIME.csv), v shows the values instead of the colours (++ for 100\n"
               "and above), F12 saves the screen as a picture, q or Esc ends. Failures\n"
               "show on the message line, and the view goes on once the sensor answers\n"
               "again. Needs a terminal of 80 x 25 on standard input and output. Under\n"
               "--calibration the panel also shows the force, the peak pressure, the centre\n"
               "of force and the pressed area, v shows kPa, below the map a strip shows the\n"
               "last minute of force and centre of force, and a recording names the\n"
               "calibration. With --mqtt the pad's frames go to the plant's broker as\n"
               "well, at most --mqtt-rate a second, and the message line says when it\n"
               "cannot be reached.",
    .exit_statuses = "Exit status: 0 ended with q or Esc, 2 bad usage, 3 the recording to\n"
                     "replay cannot be read.",
    .takes_source = true,
};

// The command line test looks for pieces of arguments and exit_statuses word for word, one of them
// across a line break, so rewrapping these lines can break it.
constexpr CommandRow kRecordRow{
    .name = "record",
    .arguments = "[SOURCE] [-n N] -o FILE [--calibration FILE]",
    .summary = "record frames to a CSV file, N of them or until Ctrl-C",
    .details = "Takes frames back to back and writes each, as it comes, as one line of FILE:\n"
               "the local time to the millisecond with its UTC offset, then the 160 raw\n"
               "values in row order, under a header line. Whenever the run ends, the file\n"
               "holds whole lines. With -o -, the lines go to standard output as they come.\n"
               "No terminal is needed. With --calibration the recording names that\n"
               "calibration as in force (a last column, calibration, with its id). With\n"
               "--mqtt the frames go to the plant's broker as well, at most --mqtt-rate a\n"
               "second; those it cannot take are dropped, the recording goes on.",
    .exit_statuses = "Exit status: 0 done (N frames, or Ctrl-C), 2 bad usage, 3 the sensor was\n"
                     "lost or the file cannot be written (one line on standard error says which).",
    .takes_source = true,
};


// Holds a live run from its words to its end. The members fill up step by step: bind registers
// source_, words_ and plant_, check derives options_ and station_, prepare loads inputs_, and run
// uses them up.
class LiveCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    bind_source(options, source_);
    options.value("--replay", words_.replay, "FILE", "play this recording instead of the sensor", "a recording");
    options.value("--speed", words_.speed, "X", "play it X times as fast as it was recorded (default 1)",
                  "a number above 0");
    options.value("--scale", words_.scale, "fixed|auto|MAX",
                  "colours: the 16 levels (default), up to the highest value so far, or 0 to MAX",
                  "fixed, auto or a top value above 0");
    options.value("--tare", words_.tare, "N", "take the mean of the first N frames off every frame",
                  "a number of frames");
    options.value("--calibration", words_.calibration, "FILE", "show force, pressure and centre of force under it",
                  "a calibration file");
    plant_.bind(options);
    plant_.bind_rate(options);
  }

  // The given flags are copied first because live_options decides by them and not by empty
  // strings. The calibration it copies is then replaced by what chosen_calibration picks.
  void check(const OptionBinder& options) override {
    words_.replay_given = options.given("--replay");
    words_.speed_given = options.given("--speed");
    words_.scale_given = options.given("--scale");
    words_.tare_given = options.given("--tare");
    words_.calibration_given = options.given("--calibration");
    options_ = live_options(words_, source_options(options, source_), source_given(options, source_));
    options_.calibration = chosen_calibration(options, words_.calibration);
    // An explicit --mqtt beside --replay is a usage error, whereas a broker that comes from the
    // configuration is dropped quietly below.
    if (words_.replay_given && options.given("--mqtt")) throw UsageError("--mqtt sends the pad's frames: not with --replay");
    // Must come before the url is cleared, so that nothing the check leaves there survives for a
    // replay.
    plant_.check(options);
    // pelm.conf's broker takes the pad's frames, not a recording's.
    if (words_.replay_given) plant_.url.clear();
    options_.plant_rate = plant_.frames_per_second;
    station_ = options.defaults().station;
  }

  // Meaningful only after check has filled options_. The terminal is needed for a replay too.
  CommandNeeds needs() const override {
    // A replay reads no sensor.
    return {.sensor = options_.replay.empty(), .terminal = true, .source = options_.source};
  }

  // A recording to replay is opened, and its first frame read, before the
  // view takes the terminal; so is the calibration read.
  std::optional<CommandOutput> prepare(FileSystem& files) override {
    // The recording is opened before the calibration is read, so when both are bad the message is
    // about the recording.
    std::string failure = failure_of([&] {
      if (!options_.replay.empty()) inputs_.replay = open_replay(options_, files);
      inputs_.calibration = read_chosen_calibration(files, options_.calibration);
    });
    // Returning an output here ends the command with that status and message before run is
    // reached.
    if (!failure.empty()) return CommandOutput{kStatusFailed, "", std::move(failure)};
    return plant_.prepare(inputs_.calibration ? &*inputs_.calibration : nullptr, "live");
  }

  int run(Session& session) override {
    // Starts as failed, so that an exception from the link or from run_live, turned into text by
    // failure_of, still leaves a failing status.
    int status = kStatusFailed;
    session.err += failure_of([&] {
      // The link is owned inside the lambda and outlives run_live, which sees it only as a raw
      // pointer in inputs_. It is gone once the lambda returns.
      const std::unique_ptr<plant::PlantLink> link = plant_.frames_link(station_name(station_, session.host));
      inputs_.plant = link.get();
      // Moves inputs_ away, so one prepare serves one run.
      status = run_live(options_, *session.program, session.waits, session.wall, std::move(inputs_));
    });
    return status;
  }

  const LiveOptions& options() const { return options_; }

 private:
  // The line for standard error when `step` fails for the sensor, the file
  // or a recording that is none; empty when it went through.
  template <class Step>
  std::string failure_of(Step&& step) {
    // Exceptions of other types than the two caught here pass through to the caller.
    try {
      step();
      return {};
    } catch (const Error& error) {
      return "pelm live: " + error.message() + "\n";
    } catch (const RecordingError& error) {
      // The recording's name is put in front of the reason, as in "pelm live: a.csv: ...".
      return "pelm live: " + options_.replay + ": " + error.what() + "\n";
    }
  }

  SourceWords source_;
  LiveWords words_;
  LiveOptions options_;
  // Filled by prepare and moved out by run, apart from the plant link, which run adds itself.
  LiveInputs inputs_;
  PlantWords plant_;
  std::string station_;
};

// The recorder's counterpart to LiveCommand. It catches no exceptions of its own, and it takes its
// sensor and output from the session rather than opening them in prepare.
class RecordCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    bind_source(options, source_);
    options.value("-n,--frames", words_.frames, "N", "record N frames (default: until Ctrl-C)", "a number of frames");
    options.value("-o,--output", words_.output, "FILE", "the recording to write (replaced if it exists; -: standard output)",
                  "a file name");
    options.value("--calibration", words_.calibration, "FILE", "name this calibration in the recording as in force",
                  "a calibration file");
    plant_.bind(options);
    plant_.bind_rate(options);
  }

  void check(const OptionBinder& options) override {
    words_.frames_given = options.given("-n");
    // The short name answers for both spellings: --output y.csv sets this flag as well.
    words_.output_given = options.given("-o");
    words_.calibration_given = options.given("--calibration");
    // Throws when -o is missing or the frame count is bad, before the calibration and the plant
    // options are looked at.
    options_ = record_options(words_, source_options(options, source_));
    options_.calibration = chosen_calibration(options, words_.calibration);
    plant_.check(options);
    options_.plant_rate = plant_.frames_per_second;
    station_ = options.defaults().station;
  }

  CommandNeeds needs() const override { return {.sensor = true, .terminal = false, .source = options_.source}; }

  // The pad's name for the plant, from the calibration the recording names.
  std::optional<CommandOutput> prepare(FileSystem& files) override {
    return plant_.prepare(files, options_.calibration, "record");
  }

  int run(Session& session) override {
    // Captures the session by reference, so it must not be kept beyond this run.
    const auto say = [&session](const std::string& line) { session.say("pelm record: " + line); };
    const std::unique_ptr<plant::PlantLink> link = plant_.frames_link(station_name(station_, session.host));
    // link.get() may be null, which is how a recording without a plant runs. The link stays owned
    // here because it is asked for its state afterwards.
    const int status = run_record(options_, session.sensor, session.files, session.standard_output, session.waits,
                                  session.wall, say, link.get());
    // The recording is whole either way; the operator learns that the plant
    // did not get its frames. A short recording may end before the first
    // connection has answered: that answer is waited for, a bounded time.
    if (link) {
      link->wait_for_first_answer(plant_.wait_for);
      // An empty message means there is nothing to report. Otherwise it is only said: the status
      // returned stays that of run_record.
      const std::string offline = link->offline_message();
      if (!offline.empty()) say(printable(offline));
    }
    return status;
  }

  const RecordOptions& options() const { return options_; }

 private:
  SourceWords source_;
  RecordWords words_;
  RecordOptions options_;
  PlantWords plant_;
  std::string station_;
};

}  // namespace

// Words not given leave the defaults of LiveOptions in place. Checks run in the order written and
// the first that fails throws, so a wrong line yields one message.
LiveOptions live_options(const LiveWords& words, const Options& source, bool source_given) {
  LiveOptions options;
  options.source = source;
  if (words.replay_given) {
    if (source_given) throw UsageError("--replay plays a recording: no --port or --simulate with it");
    options.replay = words.replay;
  }
  if (words.speed_given) {
    if (!words.replay_given) throw UsageError("--speed is for --replay");
    // The message spells out the range as text. Changing either constant stops the build here
    // until the words are changed too.
    static_assert(kSlowestReplaySpeed == 0.01 && kFastestReplaySpeed == 100.0, "the words below name the range");
    const std::string needs = "a number from 0.01 to 100";
    options.speed = number_of<double>("--speed", words.speed, needs);
    // Written as a negated "inside the range" so that NaN is refused: every comparison with NaN is
    // false, whereas "below or above" would let it through. "1e-300" and "inf" parse as well and
    // are caught here.
    if (!(options.speed >= kSlowestReplaySpeed && options.speed <= kFastestReplaySpeed)) {
      throw UsageError("--speed needs " + needs + ", not '" + words.speed + "'");
    }
  }
  if (words.scale_given) {
    const std::optional<ColorScale> scale = parse_color_scale(words.scale);
    if (!scale) throw UsageError("--scale takes fixed, auto or a top value above 0, not '" + words.scale + "'");
    options.scale = *scale;
  }
  if (words.tare_given) {
    const std::string needs = "a number of frames, 0 to " + std::to_string(kMostTareFrames);
    options.tare_frames = number_of<int>("--tare", words.tare, needs);
    // Both ends are allowed. "200000" parses as an int and fails here, while "3.5" has already
    // failed in number_of with the same wording.
    if (options.tare_frames < 0 || options.tare_frames > kMostTareFrames) {
      throw UsageError("--tare needs " + needs + ", not '" + words.tare + "'");
    }
  }
  if (words.calibration_given) options.calibration = words.calibration;
  return options;
}

RecordOptions record_options(const RecordWords& words, const Options& source) {
  RecordOptions options;
  options.source = source;
  // Checked before the frame count, so "record -n 0" is told about the missing -o first.
  if (!words.output_given) throw UsageError("record needs -o and the file to write");
  options.output = words.output;
  if (words.frames_given) {
    // Without -n, frames stays empty, which stands for recording until Ctrl-C; it is never set to
    // zero for that.
    options.frames = number_of<long>("-n", words.frames, "a number of frames from 1 up");
    if (*options.frames < 1) throw UsageError("-n needs a number of frames from 1 up, not '" + words.frames + "'");
  }
  if (words.calibration_given) options.calibration = words.calibration;
  return options;
}

CommandRow live_row() {
  CommandRow row = kLiveRow;
  // Each call makes a fresh command. Naming unique_ptr<Command> makes the lambda return the base
  // type instead of a pointer to LiveCommand.
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<LiveCommand>()); };
  return row;
}

CommandRow record_row() {
  CommandRow row = kRecordRow;
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<RecordCommand>()); };
  return row;
}

// The pointer leads into the command itself, so it is valid only while that command lives. The
// cast gives null for a command of another kind.
const LiveOptions* live_request(const Command& command) {
  const auto* live = dynamic_cast<const LiveCommand*>(&command);
  return live != nullptr ? &live->options() : nullptr;
}

const RecordOptions* record_request(const Command& command) {
  const auto* record = dynamic_cast<const RecordCommand*>(&command);
  return record != nullptr ? &record->options() : nullptr;
}

}  // namespace pelm
