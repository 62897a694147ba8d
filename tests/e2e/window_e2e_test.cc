// The real program in a desktop window: build/pelm --display window on an
// X server of the test's own, typed at with xdotool and looked at through
// screenshots, each compared pixel for pixel with what the renderer makes
// of the same screen on a model run of the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "control/program_menu.h"
#include "control/startup.h"
#include "picture/png_file.h"
#include "window/display.h"
#include "window/frame.h"
#include "window/layout.h"
#include "support/test_program.h"
#include "support/window_session.h"
#include "files/posix_file_system.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kDesktopWidth = 1600;
constexpr int kDesktopHeight = 1000;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The screens the program shows at its key waits when `keys` are typed,
// from a run on the fakes: the same title, menu and help text, so the same
// pictures. The run ends where the keys do.
// With `open_error`, opening the port fails with that error code.
std::vector<Screen> model_screens_at_waits(std::string_view keys, int open_error = 0) {
  TestProgram model;
  model.files.files["pelminfo.doc"] = file_text(fs::path(PELM_SOURCE_DIR) / "pelminfo.doc");
  model.port.replies.push_back(std::vector<std::uint8_t>(160, 9));  // the start-up scan
  model.port.fail_every_open = open_error;
  model.keys.type(keys);
  // A key wait shows the screen first, so the last one shown before the
  // wait count moves on is the screen at that wait.
  std::map<int, Screen> at_wait;
  model.keys.on_present = [&](const Screen& screen) { at_wait[model.keys.waits()] = screen; };
  try {
    run_program(model.program, program_menu());
  } catch (const KeysExhausted&) {
  }
  std::vector<Screen> screens;
  for (const auto& entry : at_wait) screens.push_back(entry.second);
  return screens;
}

// The window as it should look at `width` x `height`: the frame scaled by
// the window's factor, centred, black around.
Image in_window(const Image& frame, int width, int height) {
  const Rect place = letterbox(width, height);
  const Image scaled = scale_image(frame, place.width / kWindowBaseWidth);
  Image window(width, height);
  for (int y = 0; y < scaled.height(); ++y) {
    for (int x = 0; x < scaled.width(); ++x) {
      if (window.contains(place.x + x, place.y + y)) window.set(place.x + x, place.y + y, scaled.get(x, y));
    }
  }
  return window;
}

// `shot` with the message bar of `expected` (both of one window size).
Image with_bar_of(const Image& expected, Image shot) {
  const Rect place = letterbox(shot.width(), shot.height());
  const int factor = place.width / kWindowBaseWidth;
  for (int y = place.y + kPictureHeight * factor; y < place.y + place.height; ++y) {
    for (int x = place.x; x < place.x + place.width; ++x) {
      if (shot.contains(x, y)) shot.set(x, y, expected.get(x, y));
    }
  }
  return shot;
}

class ProgramInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!window_display_built()) GTEST_SKIP() << "built without SDL2: no window display";
    const std::string missing = missing_window_tools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    server_ = std::make_unique<XvfbServer>(kDesktopWidth, kDesktopHeight);
    std::string pattern = fs::temp_directory_path() / "pelm_window_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::copy_file(fs::path(PELM_SOURCE_DIR) / "pelminfo.doc", dir_ / "pelminfo.doc");
    fonts_ = std::make_unique<Fonts>(load_console_fonts());
  }
  void TearDown() override {
    pelm_.reset();
    server_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void start(std::vector<std::string> args = {"--simulate"}) {
    args.insert(args.begin(), std::string(PELM_BINARY_DIR) + "/pelm");
    args.insert(args.end(), {"--display", "window"});
    pelm_ = std::make_unique<WindowSession>(server_->display(), args, dir_.string(), window_environment());
    if (pelm_->find_window("pelm")) return;
    const std::optional<int> status = pelm_->wait_exit(std::chrono::milliseconds(0));
    FAIL() << "no window; the program " << (status ? "ended with " + std::to_string(*status) : "runs")
           << "; stderr: " << pelm_->error_output();
  }

  // Waits until the window shows `screen`: in the blink phase `phase`
  // where one is given, else in either (for blinking cells and the
  // cursor). On a miss, leaves both pictures in the build folder to look at.
  // With `page_only`, the message bar is left out of the comparison.
  ::testing::AssertionResult shows(const Screen& screen, const std::string& name,
                                   std::optional<bool> phase = std::nullopt, bool page_only = false) {
    std::vector<Image> frames;
    for (const bool visible : {true, false}) {
      if (!phase || *phase == visible) frames.push_back(render_window_frame(screen, *fonts_, visible));
    }
    auto matches = [&](const Image& shot) {
      for (const Image& frame : frames) {
        if (shot.width() == 0) continue;
        const Image expected = in_window(frame, shot.width(), shot.height());
        if ((page_only ? with_bar_of(expected, shot) : shot) == expected) return true;
      }
      return false;
    };
    const Image shot = pelm_->wait_for_picture(matches);
    if (matches(shot)) return ::testing::AssertionSuccess();
    const std::string stem = std::string(PELM_BINARY_DIR) + "/window-test-" + name;
    if (shot.width() > 0) {
      PosixFileSystem files;
      write_png_file(files, stem + "-shot.png", shot);
      write_png_file(files, stem + "-expected.png", in_window(frames[0], shot.width(), shot.height()));
    }
    return ::testing::AssertionFailure() << "the window (" << shot.width() << " x " << shot.height()
                                         << ") does not show the " << name << " screen; see " << stem
                                         << "-*.png; stderr: " << pelm_->error_output();
  }

  std::unique_ptr<XvfbServer> server_;
  fs::path dir_;
  std::unique_ptr<Fonts> fonts_;
  std::unique_ptr<WindowSession> pelm_;
};

TEST_F(ProgramInWindow, TitleScreenAsTheRendererDrawsItAtEverySize) {
  const std::vector<Screen> model = model_screens_at_waits("");
  ASSERT_EQ(model.size(), 1U);
  ASSERT_NO_FATAL_FAILURE(start());
  // It opens at the largest whole factor that leaves room on the desktop.
  EXPECT_TRUE(shows(model[0], "title"));
  EXPECT_EQ(pelm_->screenshot().width(), 2 * kWindowBaseWidth);

  pelm_->move(0, 0);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1400, 900}, Size{700, 460}, Size{1920 - 320, 416 * 2}, Size{640, 416}}) {
    pelm_->resize(size.width, size.height);
    const auto right_size = [&](const Image& shot) { return shot.width() == size.width && shot.height() == size.height; };
    ASSERT_TRUE(right_size(pelm_->wait_for_picture(right_size))) << size.width << " x " << size.height;
    EXPECT_TRUE(shows(model[0], "title-" + std::to_string(size.width) + "x" + std::to_string(size.height)));
  }
}

TEST_F(ProgramInWindow, TypedKeysReachTheMenuAndTheHelpText) {
  // Title; menu, where "5" and Enter are typed; the first help page.
  const std::vector<Screen> model = model_screens_at_waits(" 5\r");
  ASSERT_EQ(model.size(), 4U);
  ASSERT_TRUE(model[1].cursor_shown);  // the menu's prompt shows the cursor
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(shows(model[0], "title"));
  pelm_->type(" ");
  ASSERT_TRUE(shows(model[1], "menu"));
  pelm_->type("5");
  ASSERT_TRUE(shows(model[2], "menu-5"));
  pelm_->press("Return");
  EXPECT_TRUE(shows(model[3], "help"));
}

// A port that cannot be opened is reported in blinking brown on the title
// screen, and the report blinks while the program waits there.
TEST_F(ProgramInWindow, BlinkingTextBlinksWhileTheProgramWaits) {
  const std::vector<Screen> model = model_screens_at_waits("", kDeviceUnavailable);
  ASSERT_EQ(model.size(), 1U);
  ASSERT_TRUE(model[0].text.at(19, 2).blink) << model[0].text.row_bytes(19);
  ASSERT_NO_FATAL_FAILURE(start({"--port", (dir_ / "no-such-device").string()}));
  // The message line names the device, which the model's port cannot.
  EXPECT_TRUE(shows(model[0], "report-shown", true, true));
  EXPECT_TRUE(shows(model[0], "report-hidden", false, true));
  EXPECT_TRUE(shows(model[0], "report-shown-again", true, true));
  // ... but it is there, in the bar below the screen.
  Screen no_message = model[0];
  no_message.message.clear();
  const Image shot = pelm_->screenshot();
  const Image blank_bar = in_window(render_window_frame(no_message, *fonts_, true), shot.width(), shot.height());
  EXPECT_NE(shot, with_bar_of(blank_bar, shot));
}

TEST_F(ProgramInWindow, ChoiceSixEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(shows(model_screens_at_waits("")[0], "title"));
  pelm_->type(" 6");
  pelm_->press("Return");
  EXPECT_EQ(pelm_->wait_exit(), 0) << pelm_->error_output();
}

// Closing the window ends the program as Ctrl-C does: 128 + SIGINT.
TEST_F(ProgramInWindow, ClosingTheWindowCtrlCAndSignalsEndIt) {
  struct Way {
    const char* name;
    std::function<bool(WindowSession&)> end;
    int status;
  };
  const Way ways[] = {
      {"close request", [](WindowSession& w) { return w.request_close(); }, 128 + SIGINT},
      {"Ctrl-C in the window", [](WindowSession& w) { return w.press("ctrl+c"), true; }, 128 + SIGINT},
      {"Ctrl-C in the terminal", [](WindowSession& w) { return w.send_signal(SIGINT), true; }, 128 + SIGINT},
      {"SIGTERM", [](WindowSession& w) { return w.send_signal(SIGTERM), true; }, 128 + SIGTERM},
  };
  const Screen title = model_screens_at_waits("")[0];
  for (const Way& way : ways) {
    // A server of its own for each: the program may end between a key's
    // press and its release, and a key left down would reach the next one.
    pelm_.reset();
    server_ = std::make_unique<XvfbServer>(kDesktopWidth, kDesktopHeight);
    ASSERT_NO_FATAL_FAILURE(start()) << way.name;
    ASSERT_TRUE(shows(title, "title")) << way.name;
    if (!way.end(*pelm_)) {
      ADD_FAILURE() << way.name << ": the tests were built without Xlib to send it";
      continue;
    }
    EXPECT_EQ(pelm_->wait_exit(), way.status) << way.name << "; stderr: " << pelm_->error_output();
  }
}

// Needs no X server: where there is none, or no window display in the
// build, the program says so and ends before it starts.
TEST(WindowDisplay, NoDisplayIsRefusedWithStatus2) {
  std::string pattern = fs::temp_directory_path() / "pelm_nowindow_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  // A display number no server listens on.
  int unused = 900;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  struct Case {
    Environment env;
    std::string says;  // in a build with the window display
  };
  Case cases[] = {
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, "no display to open a window on"},
      {{{"DISPLAY", ":" + std::to_string(unused)}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       "SDL cannot open a window"},
  };
  for (Case& c : cases) {
    const Environment more = window_environment();
    c.env.insert(c.env.end(), more.begin(), more.end());
    const ToolResult run = run_tool({"sh", "-c", "cd \"$0\" && exec \"$1\" --simulate --display window 2>&1",
                                     dir.string(), std::string(PELM_BINARY_DIR) + "/pelm"},
                                    c.env);
    const std::string says = window_display_built() ? c.says : "built without the window display";
    EXPECT_EQ(run.status, kNoWindowStatus) << c.says << ": " << run.out;
    EXPECT_TRUE(run.out.starts_with("pelm: " + says)) << run.out;
  }
  fs::remove_all(dir);
}

// The program alone, as the package pelm installs it without pelm-window:
// a copy with no module beside it names the package that brings one.
TEST(WindowDisplay, WithoutTheModuleNamesItsPackage) {
  if (!window_display_built()) GTEST_SKIP() << "built without SDL2: no window display";
  std::string pattern = fs::temp_directory_path() / "pelm_nomodule_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  fs::copy_file(fs::path(PELM_BINARY_DIR) / "pelm", dir / "pelm");
  int unused = 900;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  Environment env = {{"DISPLAY", ":" + std::to_string(unused)}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
  const Environment more = window_environment();
  env.insert(env.end(), more.begin(), more.end());
  const ToolResult run = run_tool(
      {"sh", "-c", "cd \"$0\" && exec ./pelm --simulate --display window 2>&1", dir.string()}, env);
  fs::remove_all(dir);
  if (run.out.starts_with("pelm: SDL cannot open a window")) {
    GTEST_SKIP() << "a module is installed on this machine, and the copy loaded it";
  }
  EXPECT_EQ(run.status, kNoWindowStatus) << run.out;
  EXPECT_TRUE(run.out.starts_with("pelm: the window display cannot be loaded")) << run.out;
  EXPECT_NE(run.out.find("install the package pelm-window"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pelm::testing
