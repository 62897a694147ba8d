#include "system/signal_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace pelm {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(PollTimeout, KeepsEveryNanosecondAndNeverGoesBelowZero) {
  struct Case {
    const char* what;
    std::chrono::steady_clock::duration left;
    time_t sec;
    long nsec;
  } cases[] = {
      {"a byte due in less than a millisecond", microseconds(999), 0, 999'000},
      {"one nanosecond", nanoseconds(1), 0, 1},
      {"a byte time", nanoseconds(1'145'833), 0, 1'145'833},
      {"over a second", milliseconds(1500), 1, 500'000'000},
      {"now", nanoseconds(0), 0, 0},
      {"passed", milliseconds(-3), 0, 0},
  };
  for (const Case& c : cases) {
    const timespec t = poll_timeout(c.left);
    EXPECT_EQ(t.tv_sec, c.sec) << c.what;
    EXPECT_EQ(t.tv_nsec, c.nsec) << c.what;
  }
}

// A wait that times out has reached its deadline: one that woke early
// (a deadline cut down to whole milliseconds) would leave the caller to
// find its byte still due and wait again with nothing left.
TEST(SignalWatchWait, TimesOutNoSoonerThanItsDeadline) {
  SignalWatch signals;
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  for (const auto left : {microseconds(300), microseconds(1'500), microseconds(2'900)}) {
    const auto deadline = std::chrono::steady_clock::now() + left;
    EXPECT_EQ(signals.wait_until(pipe_fds[0], POLLIN, deadline), 0);
    EXPECT_GE(std::chrono::steady_clock::now(), deadline) << left.count() << " us";
  }
  ASSERT_EQ(::write(pipe_fds[1], "x", 1), 1);
  EXPECT_EQ(signals.wait_until(pipe_fds[0], POLLIN, std::chrono::steady_clock::now() + seconds(10)), POLLIN);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace pelm
