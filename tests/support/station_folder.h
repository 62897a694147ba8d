#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/broker_watcher.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace pelm::testing {

// A station's working folder for the plant's end-to-end tests: frame files
// of three good parts (good-1.dat to good-3.dat) and of one that presses
// too little (small.dat), and in its history (pelm.db) the reference
// "bracket" made of the good ones.
class StationFolder {
 public:
  explicit StationFolder(const std::string& prefix) : folder_(prefix) {}

  // Makes the files and the reference.
  ::testing::AssertionResult prepare() const;
  // pelm run to its end in the folder.
  ProgramRun pelm(const std::vector<std::string>& args) const;
  std::string file(const std::string& name) const { return folder_.file(name); }

 private:
  TempFolder folder_;
};

// The messages of a watcher that carry an inspection, in the order they came.
std::vector<BrokerWatcher::Message> inspections_sent(const BrokerWatcher& watcher);

}  // namespace pelm::testing
