/*
 * Writes made-up frame files into the station's folder, has the pelm program build the reference
 * from the three good ones, and picks the inspections out of a watcher's messages. prepare() has
 * to succeed before a command that needs the reference is run.
 */
#include "support/station_folder.h"

#include <fstream>

#include "sparkplug/inspection_metrics.h"

namespace pelm::testing {
namespace {

// A frame file of a part pressing `rows` rows at `level`.
std::string frame_text(int rows, int level) {
  std::string text;
  // Ten values make a row: 7 rows at level 20 give 70 values running 20, 21, 22, 20 and so on,
  // then 90 zeros.
  for (int i = 0; i < 160; ++i) text += " " + std::to_string(i < rows * 10 ? level + i % 3 : 0) + " \r\n";
  return text;
}

}  // namespace

::testing::AssertionResult StationFolder::prepare() const {
  // Each stream is a temporary, closed at the end of its statement, so the files are complete
  // before pelm reads them.
  std::ofstream(file("good-1.dat"), std::ios::binary) << frame_text(7, 20);
  std::ofstream(file("good-2.dat"), std::ios::binary) << frame_text(7, 22);
  std::ofstream(file("good-3.dat"), std::ios::binary) << frame_text(7, 21);
  std::ofstream(file("small.dat"), std::ios::binary) << frame_text(3, 20);
  const ProgramRun made = pelm({"reference", "create", "bracket", "good-1.dat", "good-2.dat", "good-3.dat"});
  if (made.status != 0) return ::testing::AssertionFailure() << "no reference: " << made.err;
  return ::testing::AssertionSuccess();
}

ProgramRun StationFolder::pelm(const std::vector<std::string>& args) const {
  return run_program("pelm", args, folder_.path().string());
}

std::vector<BrokerWatcher::Message> inspections_sent(const BrokerWatcher& watcher) {
  std::vector<BrokerWatcher::Message> out;
  for (const auto& m : watcher.of_type(sparkplug::MessageType::kDData)) {
    if (sparkplug::carries_inspection(m.payload.metrics)) out.push_back(m);
  }
  return out;
}

}  // namespace pelm::testing
