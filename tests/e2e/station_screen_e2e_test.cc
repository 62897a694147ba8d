// pelm station as an operator runs it, in a real terminal (tmux), against
// build/pelm-sensor's simulated line: a reference of five good parts passes
// a sixth good part and fails each kind of bad one with its reason on the
// screen; with --auto it inspects parts as they are placed and lifted off;
// a failed scan is no inspection; the history holds every inspection with
// the frame the sensor sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/raw_frame.h"
#include "sim/line_frames.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/station_screen_runs.h"

namespace pelm::testing {
namespace {

using sim::PartKind;

constexpr auto kGenerous = std::chrono::seconds(20);
constexpr int kRightColumn = 40;  // from 1
constexpr int kReasonsTop = 15, kReasonRows = 6;

class StationScreenEndToEnd : public StationScreenRuns {
 protected:
  StationScreenEndToEnd() : StationScreenRuns("pelm-station-screen") {}
  // A reference of five good parts of the line that seed 7 makes.
  void make_reference(const std::string& device) const {
    const ProgramRun run = pelm({"reference", "create", "bracket", "--scan", "5", "--port", device});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The history's inspections, oldest first.
  nlohmann::json history() const {
    const ProgramRun run = pelm({"history", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }
};

// Row `row` (from 1) of the screen from column `col` on, characters beyond
// ASCII as '?', trailing blanks dropped.
std::string text_at(const TmuxSession& screen, int row, int col = 1) {
  std::string text;
  const std::u32string cells = screen.row(row - 1);
  for (std::size_t i = static_cast<std::size_t>(col - 1); i < cells.size(); ++i) text += cells[i] < 128 ? static_cast<char>(cells[i]) : '?';
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The reasons on the screen, their lines joined.
std::string reasons_on(const TmuxSession& screen) {
  std::string text;
  for (int row = kReasonsTop; row < kReasonsTop + kReasonRows; ++row) {
    std::string line = text_at(screen, row, kRightColumn);
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) text += (text.empty() ? "" : " ") + line.substr(first);
  }
  return text;
}

std::string counters(int parts) { return "Parts " + std::to_string(parts) + "  Passes "; }

// The frame of an inspection as the history gives it, row by row.
RawFrame frame_of(const nlohmann::json& inspection) {
  RawFrame frame{};
  std::size_t i = 0;
  for (const auto& row : inspection.at("frame")) {
    for (const auto& value : row) frame.at(i++) = value.get<std::uint8_t>();
  }
  EXPECT_EQ(i, frame.size());
  return frame;
}

TEST_F(StationScreenEndToEnd, AReferenceOfFiveGoodPartsPassesTheSixthAndFailsEachBadKindWithItsReason) {
  SensorProgram good_line({"--fast", "--line", "--seed", "7"});
  const std::string good_device = good_line.first_line();
  make_reference(good_device);
  sim::LineFrames good_parts(7, {});
  for (int i = 0; i < 5; ++i) good_parts.next();
  std::vector<RawFrame> sent;

  {
    const auto screen = station({"--reference", "bracket", "--port", good_device, "--part-id", "S-0006"});
    ASSERT_TRUE(screen->wait_for("No part inspected yet", kGenerous)) << screen->capture();
    EXPECT_EQ(text_at(*screen, 1, kRightColumn), "PELM STATION " + text_at(*screen, 1, kRightColumn + 13));
    screen->press("Enter");
    ASSERT_TRUE(screen->wait_for(counters(1))) << screen->capture();
    sent.push_back(good_parts.next());
    EXPECT_TRUE(text_at(*screen, 2, kRightColumn).starts_with(" PASS   part S-0006   ")) << screen->capture();
    EXPECT_EQ(reasons_on(*screen), "");
    EXPECT_EQ(text_at(*screen, 24, kRightColumn), "Next part: S-0007");
    // The map as the acquisition screen draws it, the big letters beside.
    EXPECT_EQ(screen->row(0).substr(0, 22), U"┌────────────────────┐");
    EXPECT_EQ(screen->row(16).substr(21, 8), U"│ ██  15");
    EXPECT_NE(screen->row(2).substr(kRightColumn - 1).find(U"██████  ██████"), std::u32string::npos);
    // F12 works here as on every screen.
    screen->press("F12");
    ASSERT_TRUE(screen->wait_for("screen saved as pelm-")) << screen->capture();
    screen->type("q");
    EXPECT_EQ(screen->wait_exit(kGenerous), 0);
  }

  // A line of bad parts only; the test knows each part's kind from the seed.
  SensorProgram bad_line({"--fast", "--line", "--defects", "1", "--seed", "8"});
  const std::string bad_device = bad_line.first_line();
  sim::LineFrames kinds(8, {.defect_rate = 1.0});
  std::map<PartKind, int> seen;
  const auto screen = station({"--reference", "bracket@1", "--port", bad_device});
  ASSERT_TRUE(screen->wait_for("No part inspected yet", kGenerous)) << screen->capture();
  for (int part = 1; part <= 8; ++part) {
    sent.push_back(kinds.next());
    const PartKind kind = kinds.last_kind();
    screen->press("Enter");
    ASSERT_TRUE(screen->wait_for(counters(part))) << screen->capture();
    const std::string reasons = reasons_on(*screen);
    SCOPED_TRACE(screen->capture());
    EXPECT_TRUE(text_at(*screen, 2, kRightColumn).starts_with(" FAIL   part "));
    switch (kind) {
      case PartKind::kTooLittleContact:
        EXPECT_TRUE(reasons.starts_with("contact area ")) << "too little contact";
        EXPECT_NE(reasons.find("% below the reference's "), std::string::npos);
        break;
      case PartKind::kMissingRegion:
        EXPECT_EQ(reasons.find("contact area "), std::string::npos) << "a missing region, its area within tolerance";
        EXPECT_NE(reasons.find(" elements outside 3 spreads (rows "), std::string::npos);
        break;
      case PartKind::kTwisted:
        EXPECT_NE(reasons.find("edge angle "), std::string::npos) << "twisted";
        EXPECT_NE(reasons.find(", limit ?3?"), std::string::npos);
        break;
      case PartKind::kGood:
        ADD_FAILURE() << "a good part on a line of defects only";
    }
    ++seen[kind];
  }
  EXPECT_EQ(seen.size(), 3U) << "each bad kind came along";
  EXPECT_EQ(text_at(*screen, 21, kRightColumn), "Parts 8  Passes 0  Fails 8");
  EXPECT_TRUE(text_at(*screen, 20).starts_with("FAIL ")) << screen->capture();
  screen->press("Escape");
  EXPECT_EQ(screen->wait_exit(kGenerous), 0);

  // Every inspection is in the history, with the frame the sensor sent.
  const nlohmann::json stored = history();
  ASSERT_EQ(stored.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(frame_of(stored[i]), sent[i]) << i;
    EXPECT_EQ(stored[i].at("verdict"), i == 0 ? "pass" : "fail") << i;
  }
  EXPECT_EQ(stored[0].at("part_id"), "S-0006");
  EXPECT_EQ(good_line.stop_and_wait(SIGTERM), 0);
  EXPECT_EQ(bad_line.stop_and_wait(SIGTERM), 0);
}

TEST_F(StationScreenEndToEnd, AutoInspectsEachPartPlacedOnceAndWaitsTillItIsLiftedOff) {
  {
    SensorProgram good_line({"--fast", "--line", "--seed", "7"});
    make_reference(good_line.first_line());
  }
  // At the line's pace: each part lies four scans, then the pad is empty two.
  const sim::LineOptions placing{.defect_rate = 0.5, .hold_scans = 4, .gap_scans = 2};
  SensorProgram line({"--line", "--defects", "0.5", "--hold", "4", "--gap", "2", "--seed", "9"});
  const auto screen = station({"--reference", "bracket", "--port", line.first_line(), "--auto"});
  ASSERT_TRUE(screen->wait_for(counters(3), kGenerous)) << screen->capture();
  screen->type(" ");
  ASSERT_TRUE(screen->wait_for("PAUSED: space goes on")) << screen->capture();
  const std::string shown = text_at(*screen, 21, kRightColumn);
  const int parts = std::stoi(shown.substr(6));
  screen->type("q");
  EXPECT_EQ(screen->wait_exit(kGenerous), 0);

  // One inspection for each part placed, of the frame it lay still in.
  const nlohmann::json stored = history();
  ASSERT_EQ(static_cast<int>(stored.size()), parts) << shown;
  sim::LineFrames placed(9, placing);
  int passes = 0;
  for (const auto& inspection : stored) {
    const RawFrame part = placed.next();
    for (int scan = 1; scan < placing.hold_scans + placing.gap_scans; ++scan) placed.next();
    EXPECT_EQ(frame_of(inspection), part);
    EXPECT_EQ(inspection.at("verdict"), placed.last_kind() == PartKind::kGood ? "pass" : "fail");
    passes += inspection.at("verdict") == "pass" ? 1 : 0;
  }
  EXPECT_EQ(shown, "Parts " + std::to_string(parts) + "  Passes " + std::to_string(passes) + "  Fails " +
                       std::to_string(parts - passes));
  EXPECT_EQ(line.stop_and_wait(SIGTERM), 0);
}

TEST_F(StationScreenEndToEnd, AFailedScanIsToldAndIsNoInspection) {
  {
    SensorProgram good_line({"--fast", "--line", "--seed", "7"});
    make_reference(good_line.first_line());
  }
  SensorProgram silent({"--silent"});
  const std::string device = silent.first_line();
  const auto screen = station({"--reference", "bracket", "--port", device, "--timeout", "0.3"});
  ASSERT_TRUE(screen->wait_for("No part inspected yet", kGenerous)) << screen->capture();
  screen->press("Enter");
  ASSERT_TRUE(screen->wait_for("the scan failed, no inspection: no answer from ")) << screen->capture();
  EXPECT_NE(screen->capture().find("No verdict: the scan failed"), std::string::npos);
  EXPECT_EQ(text_at(*screen, 21, kRightColumn), "Parts 0  Passes 0  Fails 0");
  screen->type("q");
  EXPECT_EQ(screen->wait_exit(kGenerous), 0);
  EXPECT_TRUE(history().empty());

  // A reference the history does not hold ends the command with status 3.
  const auto missing = station({"--reference", "nothing", "--port", device});
  EXPECT_EQ(missing->wait_exit(kGenerous), 3);
}

}  // namespace
}  // namespace pelm::testing
