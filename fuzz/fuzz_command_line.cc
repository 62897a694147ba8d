// The command line parser on any words: it never fails but in its own
// words, and what it gives back holds what the rules of the line allow.
//
// Input: the words of the line after the program name, each ended by a NUL
// byte (a last word may lack it); at most 64 words are taken.
//
// Checks: parsing the same words twice gives the same; an end before the
// start is --help or --version (status 0, text on standard output only) or
// a wrong line (status 2, "pelm: " and the usage on standard error only);
// the interactive program's options are those the defaults or the line can
// give (a port, a timeout of 0 or more, a kind of graphics and of display
// of their lists); a chosen command is a row of the table and its name is
// among the words.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/command_line_parser.h"
#include "fuzz_input.h"

namespace {

constexpr const char* kTarget = "command line";
constexpr std::size_t kMostWords = 64;

std::vector<std::string> words_of(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < kMostWords; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty() && words.size() < kMostWords) words.push_back(word);
  return words;
}

bool one_of(const std::string& value, std::span<const std::string_view> kinds) {
  return std::find(kinds.begin(), kinds.end(), value) != kinds.end();
}

void check_early_exit(const pelm::EarlyExit& early) {
  using pelm::fuzz::require;
  if (early.status == 0) {
    require(early.err.empty() && !early.out.empty(), kTarget, "help or version not on standard output alone");
    return;
  }
  require(early.status == pelm::kUsageError, kTarget, "an end with a status other than 0 or 2");
  require(early.out.empty(), kTarget, "a wrong line wrote to standard output");
  require(early.err.starts_with("pelm: "), kTarget, "a wrong line not told in the program's words");
  require(early.err.find("usage: pelm") != std::string::npos, kTarget, "a wrong line without the usage");
}

void check_options(const pelm::Options& options) {
  using pelm::fuzz::require;
  require(!options.port.empty(), kTarget, "an empty port");
  require(std::isfinite(options.timeout_seconds) && options.timeout_seconds >= 0.0, kTarget, "a timeout out of bounds");
  require(one_of(options.graphics, pelm::kGraphicsKinds), kTarget, "graphics of no known kind");
  require(one_of(options.display, pelm::kDisplayKinds), kTarget, "a display of no known kind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  const std::vector<std::string> words = words_of(data, size);
  const CommandLine line = parse_command_line(words);
  const CommandLine again = parse_command_line(words);
  fuzz::require(line.index() == again.index(), kTarget, "two parses of the same words differ");
  if (const auto* early = std::get_if<EarlyExit>(&line)) {
    const auto& other = std::get<EarlyExit>(again);
    fuzz::require(early->status == other.status && early->out == other.out && early->err == other.err, kTarget,
                  "two parses end differently");
    check_early_exit(*early);
  } else if (const auto* options = std::get_if<Options>(&line)) {
    fuzz::require(*options == std::get<Options>(again), kTarget, "two parses give different options");
    check_options(*options);
  } else {
    const ChosenCommand& chosen = std::get<ChosenCommand>(line);
    fuzz::require(chosen.row != nullptr && chosen.command != nullptr, kTarget, "a command without its row");
    fuzz::require(std::find(words.begin(), words.end(), std::string(chosen.row->name)) != words.end(), kTarget,
                  "a command not named among the words");
    check_options(chosen.command->needs().source);
  }
  return 0;
}
