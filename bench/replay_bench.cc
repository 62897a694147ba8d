// pelm-sensor started on a recording of many MiB: how long it takes to
// check the file through before it serves, and how much memory it holds
// (it reads the recording a frame at a time, so its size does not count).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "storage/recording.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

// A recording of about `megabytes` MiB of frames in a folder of its own.
class LongRecording {
 public:
  explicit LongRecording(std::size_t megabytes) {
    std::string pattern = (fs::temp_directory_path() / "pelm-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    RecordedFrame frame{{std::chrono::sys_days(std::chrono::January / 2 / 2026), std::chrono::minutes(0)}, {}};
    std::ofstream out(path(), std::ios::binary);
    out << recording_header() << "\n";
    for (std::size_t done = 0; done < (megabytes << 20);) {
      frame.values.fill(static_cast<std::uint8_t>(done));
      const std::string line = recording_line(frame) + "\n";
      out << line;
      done += line.size();
      frame.time.utc += std::chrono::milliseconds(183);
    }
  }
  ~LongRecording() { fs::remove_all(folder_); }
  LongRecording(const LongRecording&) = delete;
  LongRecording& operator=(const LongRecording&) = delete;

  std::string path() const { return (folder_ / "long.csv").string(); }

 private:
  fs::path folder_;
};

void BM_SensorReplayStart(benchmark::State& state) {
  const LongRecording recording(static_cast<std::size_t>(state.range(0)));
  double peak_kib = 0;
  for (auto _ : state) {
    const bench::SensorProcess sensor({"--replay", recording.path()});
    state.PauseTiming();
    peak_kib = static_cast<double>(bench::peak_resident_kib(sensor.pid()).value_or(-1));
    state.ResumeTiming();
  }
  state.counters["sensor_peak_rss_MiB"] = peak_kib / 1024.0;
}
BENCHMARK(BM_SensorReplayStart)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace pelm
