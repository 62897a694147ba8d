#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/event_log.h"

namespace pelm {

// Keeps the lines, without time stamps, for tests to read.
class FakeEventLog : public EventLog {
 public:
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace pelm
