/*
 * Gives tests a virtual X server and runs programs against it. The constructor starts Xvfb, learns
 * its display number through a pipe and proves it with a real client before the object counts as
 * built. After that, run() and start() hand name_ to the child as DISPLAY; screenshots, window
 * searches and key presses are all short tool runs through run(). Programs from start() are not
 * tracked by the object: the caller holds the process id and collects the exit with
 * wait_for_exit().
 */
#include "support/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/child_environment.h"
#include "picture/png_file.h"

namespace pelm::testing {
namespace {

constexpr auto kServerStart = std::chrono::seconds(10);

struct Spawn {
  Spawn(std::vector<std::string> words, std::string display_name = "", std::string folder = ".")
      : argv(std::move(words)), display(std::move(display_name)), working_dir(std::move(folder)) {}
  std::vector<std::string> argv;
  std::string display;
  std::string working_dir;
  // Below zero the child shares this process's standard output.
  int out_fd = -1;        // standard output goes here where set
  std::string error_log;  // and standard error to this file
};

pid_t spawn(Spawn s) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (s.out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, s.out_fd, STDOUT_FILENO);
  const std::string error_to = s.error_log.empty() ? "/dev/null" : s.error_log;
  // File actions run in the order they are added, so a relative error_log is opened before the
  // change of folder and is not looked up in working_dir.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_to.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, s.working_dir.c_str());
  std::vector<std::string> env = environment_with({{"DISPLAY", s.display}});
  std::vector<char*> args = c_strings(s.argv);
  std::vector<char*> envp = c_strings(env);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

std::optional<std::string> run_program(Spawn s) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  s.out_fd = fds[1];
  const pid_t pid = spawn(s);
  ::close(fds[1]);
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (pid < 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Success with no output is an empty string, which callers can tell from the nothing returned
  // here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Xvfb writes the number of the display it found free, once it serves it.
std::string read_display_number(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kServerStart;
  while (number.empty() || number.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char c = 0;
    // A number cut off before its newline is never returned, since "9" might have been the start
    // of "99".
    if (::read(fd, &c, 1) != 1) return "";
    number += c;
  }
  number.pop_back();
  return number;
}

}  // namespace

bool XDisplay::available() {
  for (const char* tool : {"Xvfb", "xterm", "import", "xdotool"}) {
    if (!run_program(Spawn({"sh", "-c", std::string("command -v ") + tool}))) return false;
  }
  return true;
}

XDisplay::XDisplay() {
  // A server that says its number may still be gone before a client comes
  // (another test's server took the number): a few tries with new ones.
  for (int tries = 0; tries < 3; ++tries) {
    start_server();
    // getdisplaygeometry must connect to answer, so it shows that the server takes clients. A
    // failed round stops its server, which leaves none behind when the constructor throws.
    if (server_ > 0 && run({"xdotool", "getdisplaygeometry"})) return;
    stop_server();
  }
  throw std::runtime_error("no X display would serve");
}

void XDisplay::start_server() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // The write end stays open in the server for it to say its number.
  server_ = spawn({{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}});
  ::close(fds[1]);
  const std::string number = read_display_number(fds[0]);
  ::close(fds[0]);
  // Covers a server that did not start, died or stayed silent; server_ is then -1 and the
  // constructor tries again.
  if (number.empty()) {
    stop_server();
    return;
  }
  name_ = ":" + number;
}

XDisplay::~XDisplay() { stop_server(); }

void XDisplay::stop_server() {
  if (server_ <= 0) return;
  ::kill(server_, SIGTERM);
  ::waitpid(server_, nullptr, 0);
  // Makes a second call do nothing; the number of a reaped process may be given to another.
  server_ = -1;
}

pid_t XDisplay::start(const std::vector<std::string>& argv, const std::string& working_dir,
                      const std::string& error_log) const {
  Spawn s(argv, name_, working_dir);
  s.error_log = error_log;
  return spawn(s);
}

std::optional<std::string> XDisplay::run(const std::vector<std::string>& argv) const {
  return run_program(Spawn(argv, name_));
}

Image XDisplay::screenshot(const std::string& window) const {
  const std::optional<std::string> png = run({"import", "-window", window, "png:-"});
  if (!png) throw std::runtime_error("import could not take the screen");
  return decode_png(std::span(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()));
}

std::optional<std::string> XDisplay::wait_for_window(const std::string& window_class,
                                                     std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<std::string> found = run({"xdotool", "search", "--onlyvisible", "--class", window_class});
    // xdotool prints one id per line, so "4194317\n4194400\n" gives "4194317".
    if (found && !found->empty()) return found->substr(0, found->find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

void XDisplay::type(const std::string& window, const std::string& text) const {
  // One xdotool run does both steps, so typing starts only after the focus has arrived. Without
  // --window the keys come as real keyboard input, which xterm accepts, while by default it
  // ignores keys sent to a window as events.
  run({"xdotool", "windowfocus", "--sync", window, "type", "--delay", "30", text});
}

void XDisplay::press(const std::string& window, const std::string& key) const {
  run({"xdotool", "windowfocus", "--sync", window, "key", key});
}

std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // `pid` must be a child not yet reaped; otherwise waitpid() fails each time and the result is
    // nothing after the full time-out. Even a zero time-out looks once. An end by SIGTERM (15)
    // gives 143.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace pelm::testing
