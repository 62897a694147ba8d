#pragma once

#include <termios.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelm {

// What must be put right if the program has to end while its main thread is
// stuck in a blocking call (an open, a long read, an fsync, a write to a
// stopped terminal), where the normal way out cannot run. The parts of the
// program register what they change while they hold it, and the signal
// thread puts it back just before it ends the process.
//
// Everything here is prepared in advance, so that putting it back needs no
// help from the main thread: saved terminal modes, the bytes that reset the
// terminal, paths to remove. The main thread holds the lock only to change
// a registration, never across a blocking call.
class ExitCleanup {
 public:
  ExitCleanup() = default;
  ExitCleanup(const ExitCleanup&) = delete;
  ExitCleanup& operator=(const ExitCleanup&) = delete;

  // The operator's terminal: its modes as the program found them, the bytes
  // that leave the program's screen, and a descriptor to write them to that
  // never blocks (negative: none).
  void keep_terminal(int fd, const termios& modes, std::string reset, int reset_fd);
  void forget_terminal();

  // A serial line and the modes it had before the program set it.
  void keep_line(int fd, const termios& modes);
  void forget_line(int fd);

  // A temporary file that must not outlive the program.
  void keep_temporary(const std::string& path);
  void forget_temporary(const std::string& path);

  // Removes the temporaries, gives the serial lines and the terminal their
  // modes back and resets the terminal. Safe from any thread; it leaves the
  // registrations in place.
  void put_back() noexcept;

 private:
  struct Terminal {
    int fd;
    termios modes;
    std::string reset;
    int reset_fd;
  };
  struct Line {
    int fd;
    termios modes;
  };

  static void reset_terminal(const Terminal& terminal) noexcept;

  std::mutex mutex_;
  std::optional<Terminal> terminal_;
  std::vector<Line> lines_;
  std::vector<std::string> temporaries_;
};

}  // namespace pelm
