/*
 * Passes each step on to the wrapped trap and keeps a copy of its error, marked with the step's
 * number.
 */
#include "control/command_steps.h"

namespace pelm {

StepResult CommandSteps::run(int step, FunctionRef<void()> operation) {
  std::optional<Error> raised;
  const StepResult result = trap_.run(step, [&] {
    try {
      operation();
    } catch (const Error& error) {
      raised = error;
      raised->set_step(step);
      throw;
    }
  });
  // An error the trap did not report is not kept.
  if (result == StepResult::kReported) failure_ = raised;
  return result;
}

}  // namespace pelm
