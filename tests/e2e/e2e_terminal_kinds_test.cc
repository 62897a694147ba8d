// The program on terminals that can do less than a colour terminal with
// UTF-8, or more than their description says: no colours, no UTF-8, no
// cursor addressing, and an xterm under TERM=xterm.
#include <filesystem>
#include <regex>

#include "support/pelm_in_terminal.h"
#include "support/pty_program.h"
#include "sensor/level_colors.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class TerminalKinds : public PelmInTerminal {};

// Without colours every level of the map and legend is a character of its
// own, so the map still shows the frame.
TEST_F(TerminalKinds, WithoutColoursTheMapShowsItsLevelsAsCharacters) {
  TmuxSession::Setup setup;
  setup.terminal_type = "vt100";
  start({"--simulate"}, setup);
  ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous)) << pelm_->capture();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE", kGenerous)) << pelm_->capture();
  for (int level = 0; level < 16; ++level) {
    const std::string shade(2, kLevelShades[static_cast<std::size_t>(level)]);
    EXPECT_EQ(row(level + 1).substr(23), shade + "  " + std::to_string(level)) << pelm_->capture();
  }
  // The map holds the frame: some cells above level 0, each a character
  // of the legend.
  int pressed = 0;
  for (int r = 1; r <= 16; ++r) {
    const std::string cells = row(r).substr(1, 20);
    for (char c : cells) {
      EXPECT_NE(kLevelShades.find(c), std::string_view::npos) << "'" << c << "' in " << cells;
      pressed += c != ' ' ? 1 : 0;
    }
  }
  EXPECT_GT(pressed, 0) << pelm_->capture();
  // Plain terminals know nothing of colour, and none is sent.
  EXPECT_FALSE(contains(pelm_->capture(true), "\033[38;5")) << pelm_->capture(true);
}

// The title's frame is a frame without colours too: solid blocks, the
// terminal's own where the locale has no UTF-8, never a level's character.
TEST_F(TerminalKinds, WithoutColoursTheTitleFrameIsSolid) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    TmuxSession::Setup setup;
    setup.terminal_type = "vt100";
    setup.locale = locale;
    start({"--simulate"}, setup);
    ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous)) << pelm_->capture();
    if (std::string_view(locale) == "C") {
      // A VT100 has no solid block: its checkerboard, from its line drawing
      // set (shifted out), which tmux gives back as the set's letters.
      const std::string screen = pelm_->capture(true);
      const std::string top = screen.substr(0, screen.find('\n'));
      EXPECT_NE(top.find("\016" + std::string(79, 'a')), std::string::npos) << ::testing::PrintToString(top);
    } else {
      EXPECT_EQ(pelm_->row(0).substr(0, 79), std::u32string(79, U'\u2588')) << pelm_->capture();
      EXPECT_EQ(pelm_->row(10).substr(0, 2), U"\u2588\u2588") << pelm_->capture();
    }
    pelm_->type(" ");
    ASSERT_TRUE(pelm_->wait_for("choice?"));
    end_program();
  }
}

TEST_F(TerminalKinds, ATerminalThatCannotMoveTheCursorIsRefusedBeforeAnythingIsDrawn) {
  TmuxSession::Setup setup;
  setup.terminal_type = "dumb";
  start({"--simulate"}, setup);
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 2);
  const std::string screen = pelm_->capture();
  EXPECT_TRUE(contains(screen, "pelm: the terminal type TERM=dumb cannot move the cursor")) << screen;
  EXPECT_TRUE(contains(screen, "(for example TERM=xterm-256color)")) << screen;
  EXPECT_FALSE(contains(screen, "PELM TACTILE SENSOR")) << screen;
}

// The program on a pty of its own, the test being the terminal.
std::vector<std::string> pelm_simulated() {
  return {std::string(PELM_BINARY_DIR) + "/pelm", "--simulate"};
}

PtyProgram::Setup plain_setup(std::vector<std::pair<std::string, std::string>> env) {
  PtyProgram::Setup setup;
  setup.env = std::move(env);
  return setup;
}

// Where the locale is not UTF-8, not a byte beyond ASCII is sent: lines and
// blocks come from the terminal's own line drawing set.
TEST(TerminalBytes, UnderTheCLocaleOnlyAsciiIsSent) {
  const fs::path dir = fs::temp_directory_path() / ("pelm-c-locale-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(PELM_SOURCE_DIR) / "pelminfo.doc", dir / "pelminfo.doc", fs::copy_options::overwrite_existing);
  const fs::path before = fs::current_path();
  fs::current_path(dir);  // the program's folder: its help file, its frame file
  PtyProgram pelm(pelm_simulated(), plain_setup({{"TERM", "xterm-256color"}, {"LC_ALL", "C"}, {"LANG", "C"}}));
  fs::current_path(before);
  ASSERT_TRUE(pelm.read_until("PRESS SPACE TO CONTINUE")) << pelm.output();
  pelm.type(" ");
  ASSERT_TRUE(pelm.read_until("choice?"));
  pelm.type("1\r");  // the map, with its box and its blocks
  ASSERT_TRUE(pelm.read_until("PRESS RETURN TO CONTINUE"));
  pelm.type("\r");
  pelm.type("2\r");  // the relief, drawn as dots
  ASSERT_TRUE(pelm.read_until("PRESS RETURN TO CONT"));
  pelm.type(" ");
  pelm.type("5\r");  // the help text
  ASSERT_TRUE(pelm.read_until("press any key to cont"));
  pelm.type("\x03");
  EXPECT_EQ(pelm.wait_exit(), 128 + 2);
  fs::remove_all(dir);

  const std::string& bytes = pelm.output();
  std::size_t beyond_ascii = 0;
  for (char c : bytes) beyond_ascii += static_cast<unsigned char>(c) > 127 ? 1 : 0;
  EXPECT_EQ(beyond_ascii, 0U);
  // The top of the map's box in line drawing characters: the alternate
  // set on, perhaps colours, then the corner and the line.
  EXPECT_TRUE(std::regex_search(bytes, std::regex("\033\\(0(\033\\[[0-9;]*m)*lq"))) << "no line drawing";
}

constexpr std::string_view kColorsQuery = "\033P+q636f6c6f7273\033\\";
constexpr std::string_view kAttributes = "\033[?64;1;2c";

// xterm under TERM=xterm says of itself that it has 256 colours and a
// palette that can be set; the program asks it and uses them. The answer
// is never read as a key.
TEST(TerminalBytes, AnXtermThatSaysItHasMoreColoursIsDrivenWithThem) {
  struct Case {
    const char* name;
    std::string answer;
    bool palette_set;
  } cases[] = {
      {"256 colours", "\033P1+r636f6c6f7273=323536\033\\" + std::string(kAttributes), true},
      {"no answer to XTGETTCAP", std::string(kAttributes), false},
      // xterm as it comes: no XTGETTCAP, but colour 3 of its palette.
      {"the palette told", "\033]4;3;rgb:cdcd/cdcd/0000\033\\" + std::string(kAttributes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProgram pelm(pelm_simulated(), plain_setup({{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}));
    ASSERT_TRUE(pelm.read_until(kColorsQuery)) << pelm.output();
    pelm.type(c.answer);
    ASSERT_TRUE(pelm.read_until("PRESS SPACE TO CONTINUE")) << pelm.output();
    // The palette is set through the colour change sequence of the
    // 256-colour description (the question for colour 3 is no setting).
    EXPECT_EQ(std::regex_search(pelm.output(), std::regex("\033\\]4;[0-9]+;rgb:")), c.palette_set);
    // The title screen waits for its key: nothing of the answer was taken
    // for one.
    pelm.read_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(contains(pelm.output(), "choice?"));
    pelm.type(" ");
    EXPECT_TRUE(pelm.read_until("choice?"));
    pelm.type("6\r");
    EXPECT_EQ(pelm.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace pelm::testing
