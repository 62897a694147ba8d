#pragma once

#include <string>
#include <string_view>

#include "services/file_system.h"

namespace pelm {

// Standard output as a command writes it line by line: all of it, in order.
class FakeStandardOutput : public AppendingFile {
 public:
  void append_line(std::string_view line) override { text += std::string(line) + "\n"; }
  std::string text;
};

}  // namespace pelm
