#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "picture/image.h"

namespace pelm::testing {

// A virtual X display of its own (Xvfb, 1280 x 1024, 24 bits) for tests
// that run programs in a real graphical terminal and look at the pixels it
// shows. The server goes away with the object, and with it what runs on it.
class XDisplay {
 public:
  // Whether Xvfb and the tools the tests drive it with are installed:
  // xterm, ImageMagick's import and xdotool.
  static bool available();

  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // ":N"
  const std::string& name() const { return name_; }

  // Starts `argv` on the display in `working_dir`, its standard error to
  // the file `error_log` where one is named; its process id.
  pid_t start(const std::vector<std::string>& argv, const std::string& working_dir = ".",
              const std::string& error_log = "") const;
  // Runs `argv` on the display to its end; its standard output, or nothing
  // when it failed.
  std::optional<std::string> run(const std::vector<std::string>& argv) const;

  // What the window shows now; the whole screen by default.
  Image screenshot(const std::string& window = "root") const;
  // The first window of X class `window_class`, once it is there.
  std::optional<std::string> wait_for_window(const std::string& window_class,
                                             std::chrono::milliseconds timeout) const;
  // Focuses `window` and types `text` into it, or presses keys by X name.
  void type(const std::string& window, const std::string& text) const;
  void press(const std::string& window, const std::string& key) const;

 private:
  void start_server();
  void stop_server();

  pid_t server_ = -1;
  std::string name_;
};

// The exit status of `pid` (128 + signal for a signal) once it has ended;
// nothing at the time-out.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace pelm::testing
