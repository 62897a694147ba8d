// The manual page and the bash completion say what the command line
// parser takes: every option of every command, no more and no less.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "commands/command_line_parser.h"
#include "commands/frame_commands.h"
#include "sim/sim_options.h"

namespace pelm {
namespace {

using Words = std::set<std::string>;

// The option names a help text lists: the words after two spaces at the
// start of a line, as in "  -o,--output FILE".
Words options_in_help(const std::string& help) {
  Words options;
  const std::regex names(R"(^  (-[-a-zA-Z,]+))");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, names)) continue;
    const std::string list = found[1];
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      options.insert(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return options;
}

std::string help_of(const std::vector<std::string>& args) {
  const CommandLine line = parse_command_line(args);
  EXPECT_TRUE(std::holds_alternative<EarlyExit>(line));
  return std::get<EarlyExit>(line).out;
}

// What bash completes for "PROGRAM WORDS -", the options there.
Words completed_options(const std::string& words, const std::string& program = "pelm",
                        const std::string& function = "_pelm") {
  const std::string command = "bash --norc --noprofile -c 'source \"" PELM_SOURCE_DIR
                              "/completion/pelm.bash\"; COMP_WORDS=(" +
                              program + " " + words + " -); COMP_CWORD=${#COMP_WORDS[@]}; ((COMP_CWORD--)); " +
                              function + "; printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
  FILE* out = ::popen(command.c_str(), "r");
  Words replies;
  char line[256];
  while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
    std::string word(line);
    while (!word.empty() && word.back() == '\n') word.pop_back();
    if (!word.empty()) replies.insert(word);
  }
  if (out != nullptr) ::pclose(out);
  return replies;
}

std::string manual_page(const std::string& name = "pelm") {
  std::ifstream in(PELM_SOURCE_DIR "/man/" + name + ".1");
  std::string text{std::istreambuf_iterator<char>(in), {}};
  // roff writes a minus as "\-".
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  return text;
}

TEST(Documentation, CompletionOffersTheOptionsEachCommandTakes) {
  EXPECT_EQ(completed_options(""), options_in_help(help_of({"--help"})));
  for (const CommandRow& row : command_table()) {
    const std::string name(row.name);
    EXPECT_EQ(completed_options(name), options_in_help(help_of({name, "--help"}))) << name;
  }
  EXPECT_EQ(completed_options("", "pelm-sensor", "_pelm_sensor"), options_in_help(sim::sensor_usage()));
}

TEST(Documentation, TheSensorsManualPageHasEachOfItsOptions) {
  const std::string page = manual_page("pelm-sensor");
  const Words options = options_in_help(sim::sensor_usage());
  EXPECT_GT(options.size(), 5U);
  for (const std::string& option : options) EXPECT_NE(page.find(option), std::string::npos) << option;
}

TEST(Documentation, TheManualPageDescribesEachCommandAndItsOptions) {
  const std::string page = manual_page();
  for (const std::string& option : options_in_help(help_of({"--help"}))) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
  // What SOURCE stands for, and the help of a command, are said once for all.
  const std::size_t commands = page.find(".SH COMMANDS");
  ASSERT_NE(commands, std::string::npos);
  const std::string intro = page.substr(commands, page.find("\n.TP", commands) - commands);
  const Words said_once = {"--port", "--simulate", "--timeout", "--log", "-h", "--help"};
  for (const std::string& option : said_once) EXPECT_NE(intro.find(option), std::string::npos) << option;

  for (const CommandRow& row : command_table()) {
    const std::string name(row.name);
    const std::size_t at = page.find(".B pelm " + name, commands);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string text = page.substr(at, page.find("\n.TP", at) - at);
    if (row.takes_source) {
      EXPECT_NE(text.find("SOURCE"), std::string::npos) << name;
    }
    for (const std::string& option : options_in_help(help_of({name, "--help"}))) {
      if (said_once.contains(option) || option == "--output") continue;  // -o is the one named
      EXPECT_NE(text.find(option), std::string::npos) << name << " " << option;
    }
  }
}

}  // namespace
}  // namespace pelm
