#pragma once

#include "common/function_ref.h"

namespace pelm {

// What became of one step of the program.
enum class StepResult {
  kDone,         // the operation completed, perhaps after silent retries
  kReported,     // it failed and the operator has been shown the report
  kRestartScan,  // silent: every channel was closed; start the start-up scan again
};

// Runs the operation of a numbered step and decides what an error it raises
// means; the program's error trap is the one implementation. Each caller
// says, next to its step, what a reported failure means for the rest of its
// work.
class StepRunner {
 public:
  virtual ~StepRunner() = default;
  [[nodiscard]] virtual StepResult run(int step, FunctionRef<void()> operation) = 0;
};

}  // namespace pelm
