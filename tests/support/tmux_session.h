#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelm::testing {

// A program running in a terminal of its own: a detached tmux session on a
// private server, so tests can type at it and read its screen. The server
// goes away with the object.
class TmuxSession {
 public:
  struct Setup {
    int width = 80;
    int height = 25;
    std::string working_dir = ".";
    std::vector<std::pair<std::string, std::string>> env;  // for the command
    // The command's locale (LC_ALL): UTF-8 unless a test asks otherwise,
    // whatever the environment the tests run in.
    std::string locale = "C.UTF-8";
    // TERM for the command; empty for the best type this machine describes.
    std::string terminal_type;
  };

  static bool available();

  // Starts `command` (program and arguments, no shell) in the session.
  explicit TmuxSession(const std::vector<std::string>& command, const Setup& setup);
  explicit TmuxSession(const std::vector<std::string>& command) : TmuxSession(command, Setup{}) {}
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types `text` as it stands.
  void type(std::string_view text);
  // Presses keys by tmux's names: "Enter", "C-c", "Escape", "Up", ...
  void press(std::string_view key_name);
  // Sends `bytes` to the program as they are, in one piece, as a terminal
  // sends its answers.
  void send_bytes(std::string_view bytes);
  void resize(int width, int height);

  // The visible screen, one line per row, trailing blanks dropped. With
  // `escapes` the lines carry the escape sequences of their colours and
  // attributes.
  std::string capture(bool escapes = false) const;
  // Row `row` (from 0) of the screen, one element per column.
  std::u32string row(int row) const;
  // A tmux format of the pane, such as "#{cursor_flag}".
  std::string pane_format(std::string_view format) const;

  // Looks at the screen every 50 ms until it holds `text` or satisfies
  // `ready`; false at the time-out.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_for(const std::function<bool(const std::string&)>& ready,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // The terminal type the command runs under.
  const std::string& terminal_type() const { return terminal_type_; }

  bool is_running() const;
  // The exit status once the command has ended (128 + signal when a signal
  // ended it); nothing at the time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::string tmux(std::vector<std::string> args) const;

  std::string socket_;
  std::string config_dir_;
  std::string status_file_;
  std::string terminal_type_;
};

}  // namespace pelm::testing
