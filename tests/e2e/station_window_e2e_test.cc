// pelm station --display window on an X server of the test's own, against
// build/pelm-sensor's simulated line: keys typed into the window reach the
// station, the sensor line wakes it, and the verdict's panel shows green or
// red in the window.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "picture/image.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/temp_folder.h"
#include "support/window_session.h"
#include "window/display.h"
#include "window/layout.h"

namespace pelm::testing {
namespace {

constexpr Rgb kGreen{0x00, 0xAA, 0x00}, kRed{0xAA, 0x00, 0x00}, kGrey{0xAA, 0xAA, 0xAA};
// A cell of the panel that no letter covers: its colour is the panel's.
constexpr int kPanelRow = 8, kPanelColumn = 41;

// The colour at the middle of text cell (row, col), from 1, of a window's
// picture.
Rgb cell_colour(const Image& shot, int row, int col) {
  const Rect place = letterbox(shot.width(), shot.height());
  const int factor = std::max(1, place.width / kWindowBaseWidth);
  const int x = place.x + ((col - 1) * 8 + 4) * factor, y = place.y + ((row - 1) * 16 + 8) * factor;
  return shot.contains(x, y) ? shot.get(x, y) : Rgb{1, 2, 3};
}

class StationInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!window_display_built()) GTEST_SKIP() << "built without SDL2: no window display";
    const std::string missing = missing_window_tools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    server_ = std::make_unique<XvfbServer>(1600, 1000);
  }

  ProgramRun pelm(const std::vector<std::string>& args) const {
    return run_program("pelm", args, folder_.path().string());
  }
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), {std::string(PELM_BINARY_DIR) + "/pelm", "station", "--display", "window"});
    window_ = std::make_unique<WindowSession>(server_->display(), args, folder_.path().string(),
                                              window_environment());
    ASSERT_TRUE(window_->find_window("pelm")) << window_->error_output();
  }
  // Waits until the panel shows `colour`.
  ::testing::AssertionResult panel_shows(Rgb colour, const char* name) const {
    const auto shows = [&](const Image& shot) { return shot.width() > 0 && cell_colour(shot, kPanelRow, kPanelColumn) == colour; };
    if (shows(window_->wait_for_picture(shows))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the panel is not " << name << "; stderr: " << window_->error_output();
  }
  nlohmann::json history() const {
    const ProgramRun run = pelm({"history", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }

  TempFolder folder_{"pelm-station-window"};
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<WindowSession> window_;
};

TEST_F(StationInWindow, EnterInspectsAndAutoTakesThePartsPlacedWithTheirVerdictsInColour) {
  SensorProgram good_line({"--fast", "--line", "--seed", "7"});
  const std::string good = good_line.first_line();
  ASSERT_EQ(pelm({"reference", "create", "bracket", "--scan", "5", "--port", good}).status, 0);

  ASSERT_NO_FATAL_FAILURE(start({"--reference", "bracket", "--port", good}));
  ASSERT_TRUE(panel_shows(kGrey, "grey before the first part"));
  window_->press("Return");
  ASSERT_TRUE(panel_shows(kGreen, "green for a good part"));
  window_->type("q");
  EXPECT_EQ(window_->wait_exit(), 0) << window_->error_output();
  ASSERT_EQ(history().size(), 1U);

  // Bad parts placed and lifted off at the line's pace: the window's wait
  // wakes for the line and for its deadlines alike.
  SensorProgram bad_line({"--line", "--defects", "1", "--hold", "3", "--gap", "1", "--seed", "8"});
  ASSERT_NO_FATAL_FAILURE(start({"--reference", "bracket", "--port", bad_line.first_line(), "--auto"}));
  ASSERT_TRUE(panel_shows(kRed, "red for a bad part"));
  window_->type(" ");
  window_->press("Escape");
  EXPECT_EQ(window_->wait_exit(), 0) << window_->error_output();
  const nlohmann::json stored = history();
  ASSERT_GE(stored.size(), 2U);
  for (std::size_t i = 1; i < stored.size(); ++i) EXPECT_EQ(stored[i].at("verdict"), "fail") << i;
  EXPECT_EQ(good_line.stop_and_wait(SIGTERM), 0);
}

}  // namespace
}  // namespace pelm::testing
