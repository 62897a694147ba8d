// PELM.DAT saved and loaded as the program does it, in a real temporary
// folder: the save goes to a temporary file, is synced and renamed into
// place, and the folder synced.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "files/posix_file_system.h"
#include "random_frame.h"
#include "storage/frame_file.h"
#include "support/test_program.h"

namespace pelm {
namespace {

// A folder for one benchmark, removed with its contents on destruction. The benchmarks declare it
// before the file system that works in it, so it is destroyed last.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp writes the unique name over the six X's in place, so the pattern must be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Cells go out row by row, one line each; commit() comes only after the whole frame is written.
void save(FileSystem& files, const Frame& frame) {
  const std::unique_ptr<OutputFile> file = files.create_replacing(kFrameFileName);
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) file->write_line(frame_file_line(frame.at(row, col)));
  }
  file->commit();
}

// `start` must be taken after the set-up, since all the time from then on is divided among the
// iterations. Ten saves lasting five line times in all give 0.5.
void report_time(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double ns = static_cast<double>((std::chrono::steady_clock::now() - start).count());
  state.counters["time_x_line"] = ns / static_cast<double>(state.iterations()) / bench::kLineTimeNs;
}

void BM_SaveFrameFile(benchmark::State& state) {
  const TemporaryFolder folder;
  PosixFileSystem files(folder.path());
  const Frame frame = random_frame();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) save(files, frame);
  report_time(state, start);
}
// Real time is used because a sync mostly waits for the disk, which CPU time would not show.
BENCHMARK(BM_SaveFrameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFrameFile(benchmark::State& state) {
  const TemporaryFolder folder;
  PosixFileSystem files(folder.path());
  // Saved once before the clock starts, so only the loads are timed.
  save(files, random_frame());
  TestProgram program;  // for its error trap
  Frame frame;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!load_frame(files, program.trap, frame)) state.SkipWithError("the load failed");
  }
  report_time(state, start);
}
BENCHMARK(BM_LoadFrameFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace pelm
