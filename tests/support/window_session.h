#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/child_environment.h"
#include "picture/image.h"

namespace pelm::testing {

// The exit status of a program run to its end (-1 when it would not
// start or a signal ended it) and its standard output.
struct ToolResult {
  int status = -1;
  std::string out;
};

// Runs `argv` (found on PATH) with `env` added to this process's
// environment; a variable with an empty value is removed instead.
ToolResult run_tool(std::vector<std::string> argv, const Environment& env = {});

// The window tests' tools that this machine lacks (Xvfb, xdotool,
// ImageMagick's import), by name; empty when all are there.
std::string missing_window_tools();

// What the window tests start the program with: SDL's silent sound driver,
// so a beep behaves alike everywhere, and, in a sanitizer build, no leak
// check at its end: SDL keeps its D-Bus connection and the GL driver its
// memory to the end of the process, and the check would report theirs.
Environment window_environment();

// An X server of the test's own: Xvfb on a display number it picks itself,
// so tests can run side by side. It goes away with the object.
class XvfbServer {
 public:
  XvfbServer(int width, int height);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A program that opens a window on an X server, and the operator at it:
// typing into the window, resizing it, asking it to close, and looking at
// it through screenshots. The program is killed if it is still running at
// the end.
class WindowSession {
 public:
  WindowSession(std::string display, std::vector<std::string> command, const std::string& working_dir,
                const Environment& env = {});
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Waits until a window named `title` is there; false at the time-out.
  bool find_window(std::string_view title, std::chrono::seconds timeout = std::chrono::seconds(15));
  // The window's contents as they are now (empty if it cannot be taken).
  Image screenshot() const;
  // Takes screenshots until one satisfies `wanted` and returns it, or the
  // last one taken at the time-out.
  Image wait_for_picture(const std::function<bool(const Image&)>& wanted,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Types `text` into the window, or presses keys by their X names
  // ("Return", "Escape", "ctrl+c").
  void type(std::string_view text);
  void press(std::string_view keys);
  void resize(int width, int height);
  void move(int x, int y);
  // Asks the window to close as a desktop's close button does
  // (WM_DELETE_WINDOW); false where the tests were built without Xlib.
  bool request_close();
  void send_signal(int signal);

  // The exit status once the program has ended (128 + signal when a signal
  // ended it); nothing at the time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // What the program wrote to its standard error.
  std::string error_output() const;

 private:
  ToolResult xdotool(std::vector<std::string> args) const;

  std::string display_;
  std::string error_file_;
  pid_t pid_ = -1;
  int pid_fd_ = -1;
  std::optional<int> status_;
  std::string window_;  // the X window id, in decimal
};

}  // namespace pelm::testing
