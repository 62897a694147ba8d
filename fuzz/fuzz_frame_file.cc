// The frame file reader on any file: it loads exactly what the frame file's
// rules say, cell by cell, and stops with the right report where they say.
//
// Rules of the model: the file's lines (see model_lines); each of the first
// 160 gives one cell, in sensor order; a line's value is the number that
// starts its first kFrameLineBytes bytes after its leading spaces (0 for
// none); a number too large for a single is error 6 at step 2310; a missing
// line is error 62 at step 2300; the load stops at the first error, and the
// cells after it keep what they held.
//
// Input: see file_input (a block size byte, then the file).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "common/error.h"
#include "common/frame.h"
#include "common/number_parse.h"
#include "common/step_runner.h"
#include "common/steps.h"
#include "fakes/fake_file_system.h"
#include "fuzz_input.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "frame file";
constexpr float kUntouched = -12345.0F;

// Runs each step once and keeps the first failure.
class RecordingSteps : public StepRunner {
 public:
  struct Failure {
    int code;
    int step;
  };
  std::optional<Failure> failure;

  StepResult run(int step, FunctionRef<void()> operation) override {
    try {
      operation();
      return StepResult::kDone;
    } catch (const Error& error) {
      fuzz::require(!failure, kTarget, "a step ran after a reported failure");
      failure = Failure{error.code(), step};
      return StepResult::kReported;
    }
  }
};

struct Expected {
  Frame frame;
  std::optional<RecordingSteps::Failure> failure;
};

Expected model(const std::string& content) {
  Expected expected;
  for (int n = 0; n < Frame::kDataCells; ++n) expected.frame.set(n / 10 + 1, n % 10 + 1, kUntouched);
  const std::vector<std::string> lines = fuzz::model_lines(content);
  for (std::size_t n = 0; n < static_cast<std::size_t>(Frame::kDataCells); ++n) {
    if (n >= lines.size()) {
      expected.failure = RecordingSteps::Failure{kInputPastEnd, step::kReadLine};
      return expected;
    }
    const std::size_t first = lines[n].find_first_not_of(' ');
    const std::string text = first == std::string::npos ? "" : lines[n].substr(first, kFrameLineBytes);
    const ParsedNumber number = parse_leading_number(text);
    if (number.overflow) {
      expected.failure = RecordingSteps::Failure{kOverflow, step::kSetCell};
      return expected;
    }
    expected.frame.set(static_cast<int>(n) / 10 + 1, static_cast<int>(n) % 10 + 1, number.value);
  }
  return expected;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  const fuzz::FileInput input = fuzz::file_input(data, size);
  FakeFileSystem files;
  files.block_size = input.block_size;
  files.files[kFrameFileName] = input.content;
  RecordingSteps steps;
  Frame frame;
  for (int n = 0; n < Frame::kDataCells; ++n) frame.set(n / 10 + 1, n % 10 + 1, kUntouched);

  const bool loaded = load_frame(files, steps, frame);
  const Expected expected = model(input.content);

  fuzz::require(loaded == !expected.failure, kTarget, "loaded or not against the rules");
  fuzz::require(steps.failure.has_value() == expected.failure.has_value(), kTarget, "a failure against the rules");
  if (steps.failure) {
    fuzz::require(steps.failure->code == expected.failure->code, kTarget, "the error code");
    fuzz::require(steps.failure->step == expected.failure->step, kTarget, "the step of the error");
  }
  for (int row = 0; row <= Frame::kRows - 1; ++row) {
    for (int col = 0; col <= Frame::kCols - 1; ++col) {
      fuzz::require(same_bits(frame.at(row, col), expected.frame.at(row, col)), kTarget, "a cell's value");
    }
  }
  return 0;
}
