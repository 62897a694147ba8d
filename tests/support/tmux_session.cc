/*
 * Drives a tmux server of its own through the tmux command line: typing, resizing and capturing
 * each run one short tmux client through run(). The constructor writes a configuration, then
 * starts a detached session whose pane runs the command inside a small shell script that records
 * its exit status. row() and wait_for() work on what capture() returns, while is_running() and
 * wait_exit() look only at the status file. The destructor ends the server before it removes the
 * folder with those files.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/child_environment.h"

namespace pelm::testing {
namespace {

// Session, window and pane; the name has to match the -s given to new-session.
constexpr std::string_view kTarget = "pelm:0.0";
// Runs "$@" and writes its exit status (128 + signal for a signal) to "$0".
constexpr const char* kRecordStatus = "trap : INT TERM HUP QUIT; \"$@\"; echo $? >\"$0.new\" && mv \"$0.new\" \"$0\"";

// The status stays -1 when the program could not be started or was ended by a signal.
struct ProcessResult {
  int status = -1;
  std::string out;
};

// Without the variables that would tie the new tmux server to a tmux the
// tests may themselves run in.
const Environment kCleanEnvironment = {{"TMUX", ""}, {"TMUX_PANE", ""}};

// Runs a program to its end and gathers its standard output.
ProcessResult run(std::vector<std::string> argv) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // File actions run in the order they were added, so the pipe is closed in the child only after
  // its write end has become standard output.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<std::string> env = environment_with(kCleanEnvironment);
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> envp = c_strings(env);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held the write end, the loop below would never see the end of the output.
  // After a failed spawn it sees it at once.
  close(pipe_fds[1]);
  ProcessResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  close(pipe_fds[0]);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Inside single quotes only the quote itself is special, so it closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string unique_name() {
  std::random_device random;
  // The process id keeps test programs running side by side apart, the random number the sessions
  // within one of them.
  return "pelm-test-" + std::to_string(getpid()) + "-" + std::to_string(random());
}

// The best terminal type this machine describes, so that colours work.
std::string best_terminal_type() {
  for (const char* type : {"tmux-256color", "screen-256color"}) {
    // infocmp succeeds only for a type that has a terminfo entry here.
    if (run({"infocmp", type}).status == 0) return type;
  }
  return "screen";
}

std::u32string utf8_to_u32(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length, and the mask keeps its payload bits. For C3 A9 the length is
    // 2 and the mask 1F, so 3 is kept, and (3 << 6) | 29 hex gives E9, the code point of é.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // The bound on the size stops a sequence cut off at the end of the text from being read past
    // it.
    for (int k = 1; k < length && i + k < text.size(); ++k) ch = (ch << 6) | (text[i + k] & 0x3F);
    out += ch;
    i += length;
  }
  return out;
}

}  // namespace

// Where tmux is missing the spawn fails, the status stays -1 and this is false.
bool TmuxSession::available() { return run({"tmux", "-V"}).status == 0; }

// The one unique name serves as both the tmux socket's name and the folder's, so sessions share
// neither.
TmuxSession::TmuxSession(const std::vector<std::string>& command, const Setup& setup) : socket_(unique_name()) {
  config_dir_ = (std::filesystem::temp_directory_path() / socket_).string();
  std::filesystem::create_directories(config_dir_);
  const std::string config = config_dir_ + "/tmux.conf";
  terminal_type_ = setup.terminal_type.empty() ? best_terminal_type() : setup.terminal_type;
  // The settings are read as the server starts, so they hold before the
  // command runs: a dead pane stays to be read, without the note tmux would
  // write into it (which scrolls it), and no status line takes a row.
  std::ofstream(config) << "set -g remain-on-exit on\n"
                        << "set -g remain-on-exit-format ''\n"
                        << "set -g status off\n"
                        << "set -g default-terminal " << terminal_type_ << "\n";
  // tmux itself at times misses the end of a pane's process, so a shell
  // around the command records its status. Its traps only keep it alive
  // until the command has ended; the command starts with the usual signals.
  status_file_ = config_dir_ + "/status";
  // tmux hands this line to a shell, hence the quoting of each word. The word after the script
  // becomes its $0, the status file, and the command's words become "$@". The script writes a .new
  // file and renames it, so the status file never appears half written.
  std::string line = "exec sh -c " + shell_quote(kRecordStatus) + " " + shell_quote(status_file_);
  for (const std::string& word : command) line += " " + shell_quote(word);
  // A detached session has no terminal to take its size from, so -x and -y set it.
  std::vector<std::string> args = {"-f", config, "new-session", "-d", "-s", "pelm", "-x", std::to_string(setup.width),
                                   "-y", std::to_string(setup.height), "-c", setup.working_dir};
  std::vector<std::pair<std::string, std::string>> env = setup.env;
  if (!setup.locale.empty()) env.emplace_back("LC_ALL", setup.locale);
  for (const auto& [name, value] : env) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  args.push_back(line);
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  // This tells only whether the session started; a command that cannot be run shows up later in
  // the status file.
  if (run(argv).status != 0) throw std::runtime_error("tmux would not start a session");
}

TmuxSession::~TmuxSession() {
  run({"tmux", "-L", socket_, "kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(config_dir_, ignored);
}

std::string TmuxSession::tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-L", socket_});
  return run(args).out;
}

// -l sends the text as it is: "Enter" types five letters here, while press() sends the key of that
// name.
void TmuxSession::type(std::string_view text) { tmux({"send-keys", "-t", std::string(kTarget), "-l", std::string(text)}); }

void TmuxSession::press(std::string_view key_name) {
  tmux({"send-keys", "-t", std::string(kTarget), std::string(key_name)});
}

void TmuxSession::send_bytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", std::string(kTarget), "-H"};
  static constexpr char kDigits[] = "0123456789abcdef";
  // -H takes each byte as a hexadecimal number: 0x1b becomes "1b", from 1 and 11.
  for (const unsigned char c : bytes) args.push_back({kDigits[c >> 4], kDigits[c & 15]});
  tmux(args);
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", "pelm:0", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::capture(bool escapes) const {
  // -p prints the screen to standard output instead of a paste buffer; -e keeps the colours and
  // attributes as escape sequences.
  std::vector<std::string> args = {"capture-pane", "-p", "-t", std::string(kTarget)};
  if (escapes) args.push_back("-e");
  return tmux(args);
}

std::u32string TmuxSession::row(int row) const {
  std::istringstream lines(capture());
  std::string line;
  // Rows count from 0, so row 2 takes three lines; a row beyond the captured text comes back
  // empty.
  for (int i = 0; i <= row; ++i) {
    if (!std::getline(lines, line)) return {};
  }
  return utf8_to_u32(line);
}

std::string TmuxSession::pane_format(std::string_view format) const {
  std::string out = tmux({"display-message", "-p", "-t", std::string(kTarget), std::string(format)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxSession::wait_for(std::string_view text, std::chrono::milliseconds timeout) const {
  return wait_for([text](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::wait_for(const std::function<bool(const std::string&)>& ready,
                           std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen is looked at before the clock, so even a zero time-out checks once.
    if (ready(capture())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The pane outlives its command, so the status file is what marks the end.
bool TmuxSession::is_running() const { return !std::filesystem::exists(status_file_); }

std::optional<int> TmuxSession::wait_exit(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // Extraction fails while the file does not exist yet, and the loop then tries again until the
    // deadline.
    if (std::ifstream(status_file_) >> status) return status;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace pelm::testing
