// The manual page and the bash completion say what the command line
// parser takes: every option of every command, no more and no less.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "commands/command_line_parser.h"
#include "commands/command.h"
#include "commands/frame_commands.h"
#include "sim/sim_options.h"
#include "support/program_run.h"
#include "support/pty_program.h"
#include "support/sensor_program.h"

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

// The text of a section of a page, from its .SH line to the next.
std::string section_of(const std::string& page, const std::string& heading) {
  const std::size_t at = page.find(".SH " + heading + "\n");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("\n.SH ", at + 1) - at);
}

// What a list of exit statuses says of each: ".B 2" and the lines after it,
// up to the next entry or paragraph, joined by spaces.
std::map<int, std::string> statuses_in(const std::string& text) {
  std::map<int, std::string> statuses;
  std::istringstream lines(text);
  std::string* said = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_match(line, found, std::regex(R"(\.B (\d+))"))) {
      said = &statuses[std::stoi(found[1])];
    } else if (line.starts_with(".TQ") || line.starts_with(".TP") || line.starts_with(".PP") || line.starts_with(".BI")) {
      said = nullptr;
    } else if (said != nullptr) {
      *said += (said->empty() ? "" : " ") + (line.starts_with(".B") ? line.substr(line.find(' ') + 1) : line);
    }
  }
  return statuses;
}

// The status the page gives the entry that says `what`; -1 for none.
int status_saying(const std::map<int, std::string>& statuses, const std::string& what) {
  for (const auto& [status, said] : statuses) {
    if (said.find(what) != std::string::npos) return status;
  }
  return -1;
}

class PageAndProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "pelm_doc_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "pelm");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // build/pelm in the test's folder, its configuration there too.
  testing::ProgramRun pelm(const std::vector<std::string>& args, testing::Environment env = {}) const {
    env.emplace_back("XDG_CONFIG_HOME", dir_.string());
    env.emplace_back("PELM_PORT", "");
    return testing::run_program("pelm", args, dir_.string(), env);
  }
  // The exit status of build/pelm with `args` on a terminal of its own.
  int on_a_terminal(const std::vector<std::string>& args, testing::Environment env) const {
    std::vector<std::string> command = {std::string(PELM_BINARY_DIR) + "/pelm"};
    command.insert(command.end(), args.begin(), args.end());
    testing::PtyProgram program(command, {.width = 80, .height = 25, .env = std::move(env)});
    return program.wait_exit().value_or(-1);
  }

  std::filesystem::path dir_;
};

// Each exit status the page names is the one the program ends with, seen
// by running it, and the one its constants give.
TEST_F(PageAndProgram, TheExitStatusesThePageNamesAreThoseTheProgramEndsWith) {
  const std::string section = section_of(manual_page(), "EXIT STATUS");
  const std::size_t commands = section.find("A command:");
  ASSERT_NE(commands, std::string::npos);
  const std::map<int, std::string> program = statuses_in(section.substr(0, commands));
  const std::map<int, std::string> command = statuses_in(section.substr(commands));

  EXPECT_EQ(status_saying(program, "bad usage"), pelm({"--bogus"}).status);
  EXPECT_EQ(status_saying(program, "a terminal it cannot drive"), on_a_terminal({"--simulate"}, {{"TERM", "dumb"}}));
  EXPECT_EQ(status_saying(program, "or standard input or output not a terminal"), pelm({"--simulate"}).status);
  EXPECT_EQ(status_saying(program, "a window it cannot open"),
            pelm({"--display", "window", "--simulate"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}).status);
  std::ofstream(dir_ / "pelm" / "pelm.conf") << "prot = /dev/ttyUSB0\n";
  EXPECT_EQ(status_saying(program, "a configuration it cannot use"), pelm({"--simulate"}).status);
  EXPECT_EQ(status_saying(command, "a configuration it cannot use"), pelm({"scan", "--simulate"}).status);
  std::filesystem::remove(dir_ / "pelm" / "pelm.conf");

  EXPECT_EQ(status_saying(command, "done"), kStatusDone);
  EXPECT_EQ(status_saying(command, "not within tolerance"), kStatusNotWithin);
  EXPECT_EQ(status_saying(command, "bad usage"), kStatusUsage);
  EXPECT_EQ(status_saying(command, "a negative tolerance"), pelm({"compare", "a", "--tolerance", "-5"}).status);
  EXPECT_EQ(status_saying(command, "a device or file error"), kStatusFailed);
  EXPECT_EQ(status_saying(command, "a frame file that is missing"), pelm({"edge", "missing.dat"}).status);
  EXPECT_EQ(status_saying(command, "none on both ends"), pelm({"live", "--simulate"}).status);
}

// Under a locale that is not UTF-8 the page says only ASCII is sent, and
// the program sends nothing else.
TEST_F(PageAndProgram, ThePageSaysWhatTheLocaleDoes) {
  const std::string environment = section_of(manual_page(), "ENVIRONMENT");
  const std::size_t locale = environment.find("LC_ALL");
  ASSERT_NE(locale, std::string::npos);
  const std::string said = environment.substr(locale);
  EXPECT_NE(said.find("LANG=C )\nonly ASCII is sent"), std::string::npos) << said;
  EXPECT_EQ(said.find("C.UTF-8 all the same"), std::string::npos) << said;

  std::filesystem::copy_file(std::filesystem::path(PELM_SOURCE_DIR) / "pelminfo.doc", dir_ / "pelminfo.doc");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  testing::PtyProgram program({std::string(PELM_BINARY_DIR) + "/pelm", "--simulate"},
                              {.width = 80, .height = 25,
                               .env = {{"TERM", "xterm-256color"}, {"LC_ALL", "C"}, {"LANG", "C"}}});
  std::filesystem::current_path(before);
  ASSERT_TRUE(program.read_until("PRESS SPACE TO CONTINUE")) << program.output();
  program.type("\x03");
  EXPECT_EQ(program.wait_exit(), 128 + 2);
  const std::string& bytes = program.output();
  EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }), 0);
}

// The simulated scans differ from one to the next, and the same seed gives
// the same ones again, as both pages say.
TEST_F(PageAndProgram, TheSimulatedScansDifferAndASeedRepeatsThem) {
  EXPECT_NE(manual_page().find("different angle and offset on each scan"), std::string::npos);
  EXPECT_NE(manual_page("pelm-sensor").find("gives the same parts in the same order"), std::string::npos);
  const auto two_scans = [this](const std::string& seed) {
    testing::SensorProgram sensor({"--fast", "--seed", seed});
    const std::string device = sensor.first_line();
    return std::pair{pelm({"scan", "--port", device}).out, pelm({"scan", "--port", device}).out};
  };
  const auto [first, second] = two_scans("9");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 160);
  EXPECT_NE(first, second);
  EXPECT_EQ(two_scans("9"), std::pair(first, second));
}

}  // namespace
}  // namespace pelm
