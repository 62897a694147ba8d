#pragma once

#include <cstddef>
#include <span>

#include "common/function_ref.h"

namespace pelm {

// Writes every byte of `bytes` to `fd`: again after a signal, and, when the
// descriptor takes nothing more for now (a non-blocking one that is full),
// again after `wait_writable` returns. 0 once all went out, else the errno
// of the write that failed.
int write_all(int fd, std::span<const std::byte> bytes, FunctionRef<void()> wait_writable);

}  // namespace pelm
