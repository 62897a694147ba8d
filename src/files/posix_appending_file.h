#pragma once

#include <string>

#include "files/unique_fd.h"
#include "services/file_system.h"

namespace pelm {

// An AppendingFile on a descriptor open for appending; errors name `shown`.
class PosixAppendingFile : public AppendingFile {
 public:
  PosixAppendingFile(UniqueFd fd, std::string shown) : fd_(std::move(fd)), shown_(std::move(shown)) {}

  void append_line(std::string_view text) override;

 private:
  void take_back(std::size_t written);

  UniqueFd fd_;
  std::string shown_;
  std::string line_;
};

}  // namespace pelm
