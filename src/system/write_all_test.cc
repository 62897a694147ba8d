#include "system/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace pelm {
namespace {

std::span<const std::byte> as_bytes(const std::string& text) { return std::as_bytes(std::span(text)); }

// More than a pipe holds, through a non-blocking pipe that a slow reader
// drains: every byte arrives once and in order, and the writer waits in
// its callback rather than giving up when the pipe is full.
TEST(WriteAll, WaitsWhileTheDescriptorIsFullAndSendsEverything) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      pollfd in{fds[0], POLLIN, 0};
      ::poll(&in, 1, -1);
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n == 0) return;
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  int waits = 0;
  const int error = write_all(fds[1], as_bytes(sent), [&] {
    ++waits;
    pollfd out{fds[1], POLLOUT, 0};
    ::poll(&out, 1, -1);
  });
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(error, 0);
  EXPECT_GT(waits, 0) << "a megabyte fits no pipe at once";
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes, or out of order";
}

TEST(WriteAll, AFailedWriteGivesItsErrno) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  bool waited = false;
  EXPECT_EQ(write_all(fds[1], as_bytes("x"), [&] { waited = true; }), EBADF);
  EXPECT_FALSE(waited);
  EXPECT_EQ(write_all(fds[1], {}, [&] { waited = true; }), 0) << "nothing to write is no write";
}

}  // namespace
}  // namespace pelm
