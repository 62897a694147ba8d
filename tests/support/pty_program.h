#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelm::testing {

// A program run on a pseudo-terminal of its own, with the test as the
// terminal: every byte the program sends is kept as it was sent, and the
// test types, or answers the program's queries, on the master side. For
// what a terminal emulator would hide (the exact bytes, queries and their
// answers).
class PtyProgram {
 public:
  struct Setup {
    int width = 80;
    int height = 25;
    std::vector<std::pair<std::string, std::string>> env;  // set for the program, over the test's own
  };

  PtyProgram(const std::vector<std::string>& command, const Setup& setup);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Reads until what the program sent holds `text` (from byte `from` of
  // it on); false at the time-out.
  bool read_until(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                  std::size_t from = 0);
  // Reads whatever comes for `duration`.
  void read_for(std::chrono::milliseconds duration);
  void type(std::string_view bytes);
  // All the program sent so far.
  const std::string& output() const { return output_; }
  // The exit status (128 + signal for a signal) once the program has ended.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  bool read_some(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

}  // namespace pelm::testing
