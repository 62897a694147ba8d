/*
 * Holds the usage entries of live and record, and turns the raw words of their options into
 * LiveOptions and RecordOptions. Both functions copy the source options first and then check the
 * words one option at a time; the first wrong one throws LiveUsageProblem, so the caller gets
 * complete options or none. The `given` flags, not empty text, decide whether an option was used,
 * so an empty number is refused instead of being taken as left out.
 */
#include "control/live_command_line.h"

#include <charconv>
#include <cmath>

namespace pelm {
namespace {

constexpr int kMostTareFrames = 100000;

// The whole text must be the number: "3.5" read as an int stops at the point and is refused, as
// are a leading space or plus sign and a value too large for the type. Limits on the value are
// left to the caller.
template <class Number>
Number number_of(const std::string& option, const std::string& text, const std::string& needs) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || err != std::errc() || end != text.data() + text.size()) {
    throw LiveUsageProblem(option + " needs " + needs + ", not '" + text + "'");
  }
  return value;
}

}  // namespace

const CommandEntry& live_command() {
  // Built on the first call and kept until the program ends, so the reference stays valid. `run`
  // and `scans` keep their null defaults and must not be called through this entry.
  static const CommandEntry entry{
      .name = "live",
      .arguments = "[SOURCE | --replay FILE [--speed X]] [--scale fixed|auto|MAX] [--tare N]",
      .summary = "show the pad's frames as they come, record them, replay a recording",
      .details = "Shows every frame as menu choice 1 does, with the frames per second, the\n"
                 "contact area, the peak and the edge beside it. Keys: space pauses and goes\n"
                 "on, s saves the frame shown to PELM.DAT, r starts and stops a recording\n"
                 "(pelm-DATE-TIME.csv), v shows the values instead of the colours (++ for 100\n"
                 "and above), q or Esc ends. Failures show on the message line, and the view\n"
                 "goes on once the sensor answers again. Needs a terminal of 80 x 25.",
      .exit_statuses = "Exit status: 0 ended with q or Esc, 2 bad usage, 3 the recording to\n"
                       "replay cannot be read.",
      .source = true,
  };
  return entry;
}

const CommandEntry& record_command() {
  static const CommandEntry entry{
      .name = "record",
      .arguments = "[SOURCE] [-n N] -o FILE",
      .summary = "record frames to a CSV file, N of them or until Ctrl-C",
      .details = "Takes frames back to back and writes each, as it comes, as one line of FILE:\n"
                 "the local time to the millisecond with its UTC offset, then the 160 raw\n"
                 "values in row order, under a header line. Whenever the run ends, the file\n"
                 "holds whole lines. No terminal is needed.",
      .exit_statuses = "Exit status: 0 done (N frames, or Ctrl-C), 2 bad usage, 3 the sensor was\n"
                       "lost or the file cannot be written (one line on standard error says which).",
      .source = true,
  };
  return entry;
}

LiveOptions live_options(const LiveWords& words, const Options& source, bool source_given) {
  LiveOptions options;
  options.source = source;
  if (words.replay_given) {
    if (source_given) throw LiveUsageProblem("--replay plays a recording: no --port or --simulate with it");
    options.replay = words.replay;
  }
  if (words.speed_given) {
    // Checked before the number is read, so a bad speed without --replay gets this message.
    if (!words.replay_given) throw LiveUsageProblem("--speed is for --replay");
    static_assert(kSlowestReplaySpeed == 0.01 && kFastestReplaySpeed == 100.0, "the words below name the range");
    const std::string needs = "a number from 0.01 to 100";
    options.speed = number_of<double>("--speed", words.speed, needs);
    // Written as "not inside the range" because from_chars also reads "nan", which fails both
    // comparisons; testing for below or above the range would let it through.
    if (!(options.speed >= kSlowestReplaySpeed && options.speed <= kFastestReplaySpeed)) {
      throw LiveUsageProblem("--speed needs " + needs + ", not '" + words.speed + "'");
    }
  }
  if (words.scale_given) {
    const std::optional<ColorScale> scale = parse_color_scale(words.scale);
    if (!scale) throw LiveUsageProblem("--scale takes fixed, auto or a top value above 0, not '" + words.scale + "'");
    options.scale = *scale;
  }
  if (words.tare_given) {
    const std::string needs = "a number of frames, 0 to " + std::to_string(kMostTareFrames);
    options.tare_frames = number_of<int>("--tare", words.tare, needs);
    // number_of accepts a minus sign, so -3 gets this far and is refused here; 0 and 100000 both
    // pass.
    if (options.tare_frames < 0 || options.tare_frames > kMostTareFrames) {
      throw LiveUsageProblem("--tare needs " + needs + ", not '" + words.tare + "'");
    }
  }
  return options;
}

RecordOptions record_options(const RecordWords& words, const Options& source) {
  RecordOptions options;
  options.source = source;
  // Comes before the check of -n, so a missing file is named first when both are wrong.
  if (!words.output_given) throw LiveUsageProblem("record needs -o and the file to write");
  options.output = words.output;
  // Without -n `frames` is left as it is, which is how a run until Ctrl-C is told from a counted
  // one.
  if (words.frames_given) {
    options.frames = number_of<long>("-n", words.frames, "a number of frames from 1 up");
    if (*options.frames < 1) throw LiveUsageProblem("-n needs a number of frames from 1 up, not '" + words.frames + "'");
  }
  return options;
}

}  // namespace pelm
