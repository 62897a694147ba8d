// What the program's guarantees cost and how far they hold: a frame file or
// a help file with a huge line, read through the real file system (time,
// and the peak memory of the process reading it), and how long an end
// signal takes to end a program that waits or one that is stuck.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "help/pager.h"
#include "system/exit_cleanup.h"
#include "files/posix_file_system.h"
#include "system/signal_watch.h"
#include "storage/frame_file.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

// A folder of its own holding `name`: `head`, `megabytes` MiB of `fill`,
// then `tail`, written a block at a time.
class HugeFile {
 public:
  HugeFile(const std::string& name, const std::string& head, char fill, std::size_t megabytes,
           const std::string& tail) {
    std::string pattern = (fs::temp_directory_path() / "pelm-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    std::ofstream out(folder_ / name, std::ios::binary);
    out << head;
    const std::string block(1 << 20, fill);
    for (std::size_t k = 0; k < megabytes; ++k) out << block;
    out << tail;
    bytes_ = head.size() + megabytes * block.size() + tail.size();
  }
  ~HugeFile() { fs::remove_all(folder_); }
  HugeFile(const HugeFile&) = delete;
  HugeFile& operator=(const HugeFile&) = delete;

  std::string folder() const { return folder_.string(); }
  std::size_t bytes() const { return bytes_; }

 private:
  fs::path folder_;
  std::size_t bytes_ = 0;
};

double peak_rss_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadFrameWithHugeLine(benchmark::State& state) {
  const HugeFile file(kFrameFileName, " 17 ", 'x', static_cast<std::size_t>(state.range(0)),
                      "\r\n" + crlf_lines(159, [](int) { return " 5 "; }));
  TestProgram t;
  PosixFileSystem files(file.folder());
  for (auto _ : state) {
    if (!load_frame(files, t.trap, t.state.frame)) state.SkipWithError("the frame did not load");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(file.bytes()));
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_LoadFrameWithHugeLine)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_PageHelpWithHugeLine(benchmark::State& state) {
  const HugeFile file("pelminfo.doc", "first\r\n", 'y', static_cast<std::size_t>(state.range(0)), "\r\nlast\r\n");
  TestProgram t;
  PosixFileSystem files(file.folder());
  Program program{t.state, t.console, t.graphics, t.sensor, files, t.trap, t.log};
  for (auto _ : state) {
    t.keys.type(" ");
    show_help(program.console, program.files, program.trap);
    t.keys.pages_at_waits.clear();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(file.bytes()));
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_PageHelpWithHugeLine)->Arg(100)->Unit(benchmark::kMillisecond);

// From the signal to the end of a child process that runs the program's
// own signal watch: in a wait (arg 0), or stuck in a read that never
// returns (arg 1), which only the signal thread can end.
void BM_EndSignalToExit(benchmark::State& state) {
  const bool stuck = state.range(0) == 1;
  for (auto _ : state) {
    int ready[2];
    if (::pipe(ready) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ExitCleanup cleanup;
      SignalWatch signals(cleanup);
      int never[2];
      if (::pipe(never) != 0) ::_exit(2);
      (void)!::write(ready[1], "r", 1);
      char byte;
      try {
        if (stuck) (void)!::read(never[0], &byte, 1);
        signals.wait(never[0], POLLIN);
      } catch (const Terminated& end) {
        ::_exit(128 + end.signal);
      }
      ::_exit(1);
    }
    char byte;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 128 + SIGTERM) state.SkipWithError("wrong exit status");
  }
}
BENCHMARK(BM_EndSignalToExit)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelm
