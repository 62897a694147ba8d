#pragma once

// pelm's commands run in a folder of the test's own, and pelm station in a
// real terminal (tmux) there, with a row below its 80 x 25 screen for the
// message line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/tmux_session.h"

namespace pelm::testing {

class StationScreenRuns : public ::testing::Test {
 protected:
  explicit StationScreenRuns(const std::string& folder_prefix) : folder_(folder_prefix) {}

  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  ProgramRun pelm(const std::vector<std::string>& args) const {
    return run_program("pelm", args, folder_.path().string());
  }
  std::unique_ptr<TmuxSession> station(std::vector<std::string> args) const {
    args.insert(args.begin(), {std::string(PELM_BINARY_DIR) + "/pelm", "station"});
    TmuxSession::Setup setup;
    setup.working_dir = folder_.path().string();
    setup.height = 26;  // a row for the message line
    return std::make_unique<TmuxSession>(args, setup);
  }

  TempFolder folder_;
};

}  // namespace pelm::testing
