#include "control/live_command_line.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace pelm {
namespace {

constexpr int kMostTareFrames = 100000;

struct UsageProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Walks the words; an option's value is the next word or follows "=".
class Words {
 public:
  explicit Words(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return next_ >= args_.size(); }
  // The next word; for "--opt=value", "--opt" now and "value" as its value.
  std::string take() {
    std::string word = args_[next_++];
    const std::size_t eq = word.find('=');
    if (word.starts_with("--") && eq != std::string::npos) {
      inline_value_ = word.substr(eq + 1);
      word.resize(eq);
    }
    return word;
  }
  std::string value_of(const std::string& option) {
    if (inline_value_) {
      std::string value = *inline_value_;
      inline_value_.reset();
      if (!value.empty()) return value;
    } else if (!done() && !args_[next_].starts_with("-")) {
      return args_[next_++];
    }
    throw UsageProblem("option " + option + " needs a value");
  }
  void no_value(const std::string& option) {
    if (inline_value_) throw UsageProblem("option " + option + " takes no value");
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  std::optional<std::string> inline_value_;
};

template <class Number>
Number number_of(const std::string& option, const std::string& text) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size()) {
    throw UsageProblem("option " + option + " needs a number, not '" + text + "'");
  }
  return value;
}

// The sensor: a device or the simulated one, given once.
struct Source {
  std::string port = "/dev/ttyS0";
  bool simulate = false;
  std::string replay;
  int given = 0;

  void set(const std::string& what) {
    if (++given > 1) throw UsageProblem("one source only: --port DEVICE, --simulate or --replay FILE (" + what + ")");
  }
};

// True when the word was a source option.
bool take_source(Words& words, const std::string& word, Source& source, bool replay_allowed) {
  if (word == "--port") {
    source.set(word);
    source.port = words.value_of(word);
  } else if (word == "--simulate") {
    words.no_value(word);
    source.set(word);
    source.simulate = true;
  } else if (word == "--replay" && replay_allowed) {
    source.set(word);
    source.replay = words.value_of(word);
  } else if (!word.starts_with("-")) {
    source.set(word);
    source.port = word;
  } else {
    return false;
  }
  return true;
}

double timeout_of(const std::string& option, const std::string& text) {
  const double seconds = number_of<double>(option, text);
  if (!(seconds >= 0.0) || std::isinf(seconds)) throw UsageProblem("option " + option + " needs seconds from 0 up");
  return seconds;
}

void take_live_option(Words& words, const std::string& word, LiveOptions& options) {
  if (word == "--speed") {
    options.speed = number_of<double>(word, words.value_of(word));
    if (!(options.speed > 0.0) || std::isinf(options.speed)) throw UsageProblem("option --speed needs a number above 0");
  } else if (word == "--scale") {
    const std::string text = words.value_of(word);
    const std::optional<ColorScale> scale = parse_color_scale(text);
    if (!scale) throw UsageProblem("option --scale needs fixed, auto or a top value above 0, not '" + text + "'");
    options.scale = *scale;
  } else if (word == "--tare") {
    options.tare_frames = number_of<int>(word, words.value_of(word));
    if (options.tare_frames < 0 || options.tare_frames > kMostTareFrames) {
      throw UsageProblem("option --tare needs a number of frames, 0 to " + std::to_string(kMostTareFrames));
    }
  } else if (word == "--timeout") {
    options.timeout_seconds = timeout_of(word, words.value_of(word));
  } else {
    throw UsageProblem("unknown option '" + word + "'");
  }
}

void take_record_option(Words& words, const std::string& word, RecordOptions& options) {
  if (word == "-n" || word == "--frames") {
    options.frames = number_of<long>(word, words.value_of(word));
    if (*options.frames < 1) throw UsageProblem("option " + word + " needs a number of frames from 1 up");
  } else if (word == "-o" || word == "--output") {
    options.output = words.value_of(word);
  } else if (word == "--timeout") {
    options.timeout_seconds = timeout_of(word, words.value_of(word));
  } else {
    throw UsageProblem("unknown option '" + word + "'");
  }
}

EarlyExit usage_error(const std::string& command, const std::string& message, const std::string& usage) {
  return {kUsageError, "", "pelm " + command + ": " + message + "\n\n" + usage};
}

bool asks_for_help(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

std::string live_usage_text() {
  return "usage: pelm live [--port DEVICE | --simulate | --replay FILE [--speed X]]\n"
         "                 [--scale fixed|auto|MAX] [--tare N] [--timeout SECONDS]\n"
         "\n"
         "Shows the pad's frames as they come, with the contact area, the peak and\n"
         "the edge beside them. Keys: space pauses and goes on, s saves the frame\n"
         "shown to PELM.DAT, r starts and stops a recording (pelm-DATE-TIME.csv),\n"
         "v shows the values instead of colours (++ for 100 and up), q or Esc ends.\n"
         "\n"
         "  --port DEVICE    the sensor's serial device (default /dev/ttyS0)\n"
         "  --simulate       the built-in simulated sensor\n"
         "  --replay FILE    play a recording at its recorded pace\n"
         "  --speed X        play it X times as fast\n"
         "  --scale SCALE    fixed (the 16 levels, 30 and up white; the default),\n"
         "                   auto (up to the highest value so far) or MAX (0 to MAX)\n"
         "  --tare N         take the mean of the first N frames off every frame\n"
         "  --timeout S      a reply that stops S seconds is a failure (default 5; 0 never)\n";
}

std::string record_usage_text() {
  return "usage: pelm record [--port DEVICE | --simulate] [-n N] -o FILE [--timeout SECONDS]\n"
         "\n"
         "Records frames to FILE, a CSV file with a header and one frame a line:\n"
         "the local time to the millisecond with its UTC offset, then the 160 raw\n"
         "values in row order. Ends after N frames or at Ctrl-C; the file always\n"
         "ends in a whole line. Exit status 3 when the sensor is lost.\n"
         "\n"
         "  --port DEVICE    the sensor's serial device (default /dev/ttyS0)\n"
         "  --simulate       the built-in simulated sensor\n"
         "  -n, --frames N   record N frames (default: until Ctrl-C)\n"
         "  -o, --output FILE  the recording (replaced if it exists)\n"
         "  --timeout S      a reply that stops S seconds means the sensor is lost\n"
         "                   (default 5; 0 never)\n";
}

std::variant<LiveOptions, EarlyExit> parse_live_command(const std::vector<std::string>& args) {
  LiveOptions options;
  Source source;
  Words words(args);
  try {
    bool speed_given = false;
    while (!words.done()) {
      const std::string word = words.take();
      if (asks_for_help(word)) return EarlyExit{0, live_usage_text(), ""};
      if (take_source(words, word, source, true)) continue;
      speed_given = speed_given || word == "--speed";
      take_live_option(words, word, options);
    }
    if (speed_given && source.replay.empty()) throw UsageProblem("--speed is for --replay only");
  } catch (const UsageProblem& problem) {
    return usage_error("live", problem.what(), live_usage_text());
  }
  options.port = source.port;
  options.simulate = source.simulate;
  options.replay = source.replay;
  return options;
}

std::variant<RecordOptions, EarlyExit> parse_record_command(const std::vector<std::string>& args) {
  RecordOptions options;
  Source source;
  Words words(args);
  try {
    while (!words.done()) {
      const std::string word = words.take();
      if (asks_for_help(word)) return EarlyExit{0, record_usage_text(), ""};
      if (take_source(words, word, source, false)) continue;
      take_record_option(words, word, options);
    }
    if (options.output.empty()) throw UsageProblem("-o FILE is needed: where the recording goes");
  } catch (const UsageProblem& problem) {
    return usage_error("record", problem.what(), record_usage_text());
  }
  options.port = source.port;
  options.simulate = source.simulate;
  return options;
}

}  // namespace pelm
