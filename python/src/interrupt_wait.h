#pragma once

#include "system/descriptor_wait.h"

namespace pelm::python {

// The waits of the line code inside Python: each one releases the GIL for
// its poll(), and a signal ends it at once in Python's own way, Ctrl-C as
// KeyboardInterrupt (pybind11::error_already_set).
//
// Python's C-level handler only notes a signal; its Python-level handler
// runs when PyErr_CheckSignals is called. So the poll also watches a pipe
// that the C-level handler writes to (Python's wake-up descriptor, taken
// for the length of the wait in the main thread, where Python runs its
// handlers), and a signal that interrupts the poll itself ends it too.
// Either way the wait checks the signals with the GIL and goes on when
// their handlers raised nothing. Whoever had the wake-up descriptor before
// gets it back, and the bytes that came meanwhile.
class InterruptWait final : public DescriptorWait {
 public:
  InterruptWait();
  ~InterruptWait() override;
  InterruptWait(const InterruptWait&) = delete;
  InterruptWait& operator=(const InterruptWait&) = delete;

  // Call with the GIL held.
  void wait_any(std::span<pollfd> fds, Deadline deadline) override;

 private:
  // Runs the handlers of signals that came; raises what they raised.
  static void check_signals();
  // Empties the pipe, passing what it held on to `previous` (negative: none).
  void drain(int previous) const;

  int wake_read_ = -1;
  int wake_write_ = -1;
};

}  // namespace pelm::python
