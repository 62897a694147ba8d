#pragma once

#include <string>
#include <string_view>

#include "services/file_system.h"

namespace pelm {

// Where a command's -o sends what it writes. "-" and /dev/stdout are
// standard output and /dev/null is nowhere, told apart by name before the
// file system is asked: that writes regular files only, each replaced
// safely, which neither of those is.
enum class OutputTarget { kFile, kStandardOutput, kDiscard };

// An empty name is standard output, as for a command without -o.
OutputTarget output_target(std::string_view name);

// The output as the lines on standard error name it: "standard output"
// for "-" and /dev/stdout, else the name given.
std::string output_name(const std::string& name);

// Lines that go nowhere, for -o /dev/null.
class DiscardedLines final : public AppendingFile {
 public:
  void append_line(std::string_view) override {}
};

}  // namespace pelm
