#pragma once

#include <optional>

#include "common/error.h"
#include "common/step_runner.h"

namespace pelm {

// The steps of a command that runs without a screen. They go through the
// program's own trap, so a command recovers from what the program recovers
// from (the silent retries of the start-up scan); the failure the trap
// reports is kept as well, for the command to print, since nobody reads
// the screen it was reported on.
class CommandSteps final : public StepRunner {
 public:
  explicit CommandSteps(StepRunner& trap) : trap_(trap) {}

  [[nodiscard]] StepResult run(int step, FunctionRef<void()> operation) override;

  // The error of the last step that ended reported, its step filled in;
  // none while no step has.
  const std::optional<Error>& failure() const { return failure_; }

 private:
  StepRunner& trap_;
  std::optional<Error> failure_;
};

}  // namespace pelm
