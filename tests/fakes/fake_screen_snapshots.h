#pragma once

#include <deque>
#include <vector>

#include "screen/screen_snapshots.h"

namespace pelm {

// Keeps a copy of each screen it is asked to save and answers from a
// script: a saved file by default, or the results queued in `results`.
class FakeScreenSnapshots : public ScreenSnapshots {
 public:
  std::vector<Screen> saved;
  std::deque<SnapshotResult> results;

  SnapshotResult save(const Screen& screen) override {
    saved.push_back(screen);
    if (results.empty()) return {"shot.png", "screen saved as shot.png"};
    SnapshotResult result = results.front();
    results.pop_front();
    return result;
  }
};

}  // namespace pelm
