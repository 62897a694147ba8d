#pragma once

#include <string>
#include <string_view>

#include "services/file_system.h"

namespace pelm {

// Lines onto an open descriptor (standard output) as they come, each with
// its LF in one write where the descriptor takes it whole, as a pipe does a
// line of a recording. Of a line taken in part the rest follows: what is
// written cannot be taken back, unlike in a file. A failed write raises
// pelm::Error naming `name`.
class DescriptorLines final : public AppendingFile {
 public:
  DescriptorLines(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void append_line(std::string_view text) override;

 private:
  int fd_;
  std::string name_;
  std::string line_;
};

}  // namespace pelm
