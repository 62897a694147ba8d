/*
 * Runs a graphical program on an Xvfb server for tests and works it from outside, mostly through
 * short runs of command line tools. XvfbServer supplies the display name and WindowSession starts
 * the program on it. find_window() has to succeed before typing, resizing, closing or screenshots,
 * since they aim at the id it stores in window_. The program is reaped once, by wait_exit() or
 * else by the destructor, and status_ tells which of them it falls to.
 */
#include "support/window_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/child_environment.h"
#include "picture/png_file.h"

#ifdef PELM_TEST_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace pelm::testing {
namespace {

constexpr auto kScreenshotPause = std::chrono::milliseconds(100);

// Starts `argv`; `actions` say where its standard streams go.
pid_t spawn(std::vector<std::string> argv, const Environment& env, posix_spawn_file_actions_t& actions) {
  // The strings stay in named locals until the spawn is done, because a vector of char* owns no
  // text.
  std::vector<std::string> environment = environment_with(env);
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> envp = c_strings(environment);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) return -1;
  return pid;
}

// Folds a wait status into one number as shells do: exit code 3 stays 3, an end by SIGKILL (9)
// becomes 137.
int decoded_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// One line from `fd`, waiting for it up to `timeout`.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fds{fd, POLLIN, 0};
    // poll() takes a negative time as no limit, so a spent deadline must be caught before the
    // call. The deadline covers the whole line, not each byte.
    if (left.count() <= 0 || poll(&fds, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char c = 0;
    // End of file lands here too: a writer that dies before its newline yields nothing, and the
    // part already read is dropped.
    if (read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

Environment window_environment() {
  // Options already set are kept and the leak switch follows them after a colon: "a=1" becomes
  // "a=1:detect_leaks=0".
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"SDL_AUDIODRIVER", "dummy"},
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
}

ToolResult run_tool(std::vector<std::string> argv, const Environment& env) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const pid_t pid = spawn(std::move(argv), env, actions);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the loop below would never see the end of the output.
  close(out[1]);
  ToolResult result;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (pid < 0) return result;
  int status = 0;
  // Reaped only after the output is drained: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string missing_window_tools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!on_path(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  }
  return missing;
}

namespace {

// Starts Xvfb on display `number` and returns its process once it is ready
// for clients; -1 when it would not start there (the number was taken).
pid_t start_xvfb(int number, int width, int height) {
  int ready[2];
  // Made without O_CLOEXEC because the server must inherit the write end under the very number
  // given to -displayfd; the read end alone is closed on exec.
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // -displayfd: the server writes its display number to the descriptor
  // once it takes clients.
  const pid_t pid = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(ready[1]), "-screen",
                           "0", std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                           "-noreset"},
                          {}, actions);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  // With this process's write end closed, a server that quits early ends the pipe, and the wait
  // stops there instead of lasting 20 seconds.
  const std::optional<std::string> line = read_line(ready[0], std::chrono::seconds(20));
  close(ready[0]);
  if (pid > 0 && line && *line == std::to_string(number)) return pid;
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

}  // namespace

// Display numbers from a random place in a high range: other X servers on
// the machine, and other programs' tests, keep to the low numbers, and a
// server of theirs must never get this test's keys, nor it theirs.
XvfbServer::XvfbServer(int width, int height) {
  std::random_device random;
  for (int attempt = 0; attempt < 20 && pid_ < 0; ++attempt) {
    // Gives 200 to 999: a draw of 1650 leaves 50, so display 250.
    const int number = 200 + static_cast<int>(random() % 800);
    // A lock file or a socket under the number marks it as taken. Skipping it still uses up one of
    // the 20 tries.
    if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
        std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
      continue;
    }
    pid_ = start_xvfb(number, width, height);
    if (pid_ > 0) display_ = ":" + std::to_string(number);
  }
  if (pid_ < 0) throw std::runtime_error("Xvfb did not start");
}

XvfbServer::~XvfbServer() {
  // The constructor throws unless a server runs, so kill() never gets -1 here, which would signal
  // every process it is allowed to.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

WindowSession::WindowSession(std::string display, std::vector<std::string> command, const std::string& working_dir,
                             const Environment& env)
    : display_(std::move(display)), error_file_(working_dir + "/pelm.stderr") {
  // The empty WAYLAND_DISPLAY keeps the program from opening its window on the desktop the tests
  // are run from.
  Environment changes = {{"DISPLAY", display_}, {"WAYLAND_DISPLAY", ""}};
  changes.insert(changes.end(), env.begin(), env.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = spawn(std::move(command), changes, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ < 0) throw std::runtime_error("the program would not start");
  // A pidfd turns readable when the process ends, which lets wait_exit() poll with a time limit.
  // Where the call fails it is -1, and wait_exit() blocks in waitpid() instead.
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

WindowSession::~WindowSession() {
  // Once status_ is set the process has been reaped and its number may belong to another, so it
  // must not be signalled.
  if (!status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pid_fd_ >= 0) close(pid_fd_);
}

ToolResult WindowSession::xdotool(std::vector<std::string> args) const {
  args.insert(args.begin(), "xdotool");
  return run_tool(std::move(args), {{"DISPLAY", display_}});
}

bool WindowSession::find_window(std::string_view title, std::chrono::seconds timeout) {
  // --sync makes xdotool wait for a match, and the timeout program ends that wait with a non-zero
  // status. The title is used as a regular expression, anchored so that "pelm" does not match
  // "pelm 2".
  const ToolResult found = run_tool({"timeout", std::to_string(timeout.count()), "xdotool", "search", "--sync",
                                     "--name", "^" + std::string(title) + "$"},
                                    {{"DISPLAY", display_}});
  std::istringstream ids(found.out);
  std::getline(ids, window_);
  return found.status == 0 && !window_.empty();
}

Image WindowSession::screenshot() const {
  // Without a window id, import would wait for a click on one.
  if (window_.empty()) return {};
  const ToolResult shot = run_tool({"import", "-silent", "-window", window_, "png:-"}, {{"DISPLAY", display_}});
  if (shot.status != 0 || shot.out.empty()) return {};
  try {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(shot.out.data());
    return decode_png(std::span(bytes, shot.out.size()));
  } catch (const std::exception&) {
    return {};
  }
}

Image WindowSession::wait_for_picture(const std::function<bool(const Image&)>& wanted,
                                      std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Image shot = screenshot();
    // An empty image reaches `wanted` as well when a screenshot fails, so it must cope with one.
    // The last picture may not satisfy it, so callers have to check what they get.
    if (wanted(shot) || std::chrono::steady_clock::now() > deadline) return shot;
    std::this_thread::sleep_for(kScreenshotPause);
  }
}

void WindowSession::type(std::string_view text) { xdotool({"type", "--window", window_, std::string(text)}); }

void WindowSession::press(std::string_view keys) { xdotool({"key", "--window", window_, std::string(keys)}); }

void WindowSession::resize(int width, int height) {
  xdotool({"windowsize", window_, std::to_string(width), std::to_string(height)});
}

void WindowSession::move(int x, int y) { xdotool({"windowmove", window_, std::to_string(x), std::to_string(y)}); }

bool WindowSession::request_close() {
#ifdef PELM_TEST_HAVE_X11
  Display* x = XOpenDisplay(display_.c_str());
  if (x == nullptr) return false;
  // Needs a window id from find_window(): std::stoul throws on an empty string.
  const auto window = static_cast<Window>(std::stoul(window_));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  // Pushes the event out of Xlib's buffer and waits until the server has handled it. The program
  // may still be running afterwards; wait_exit() tells when it has ended.
  XSync(x, False);
  XCloseDisplay(x);
  return true;
#else
  return false;
#endif
}

void WindowSession::send_signal(int signal) { kill(pid_, signal); }

std::optional<int> WindowSession::wait_exit(std::chrono::milliseconds timeout) {
  // A process can be reaped only once, so later calls answer from the stored status.
  if (status_) return status_;
  pollfd ended{pid_fd_, POLLIN, 0};
  if (pid_fd_ >= 0 && poll(&ended, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid_, &status, pid_fd_ >= 0 ? WNOHANG : 0) != pid_) return std::nullopt;
  status_ = decoded_status(status);
  return status_;
}

std::string WindowSession::error_output() const {
  std::ifstream in(error_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pelm::testing
