// Reading recordings: one line's frame, and a file of a hundred thousand
// frames through the program's own file system, as pelm.read_recording
// and pelm export read them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "files/posix_file_system.h"
#include "sim/line_frames.h"
#include "storage/recording.h"
#include "support/temp_folder.h"

namespace pelm {
namespace {

constexpr std::int64_t kStart = 1798000000000;  // 2026-12-22, in ms since 1970 UTC
constexpr std::int64_t kFrameMs = 183;

// Frames of parts from the simulated line (mostly small values, many of
// them 0), or raw values 0..255 at random (one to three digits in turn,
// with no pattern to learn).
std::vector<RecordedFrame> recorded(int count, bool random_values) {
  sim::LineFrames line(7, {.defect_rate = 0.05, .hold_scans = 3, .gap_scans = 2});
  std::mt19937 generator(11);
  std::uniform_int_distribution<int> raw(0, 255);
  std::vector<RecordedFrame> frames(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    RecordedFrame& frame = frames[static_cast<std::size_t>(k)];
    frame.time = {std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(kStart + k * kFrameMs)),
                  std::chrono::minutes(60)};
    if (random_values) {
      for (std::uint8_t& value : frame.values) value = static_cast<std::uint8_t>(raw(generator));
    } else {
      frame.values = line.next();
    }
  }
  return frames;
}

// Argument: 0 the line's parts, 1 random values.
void BM_ParseRecordingLine(benchmark::State& state) {
  std::vector<std::string> lines;
  for (const RecordedFrame& frame : recorded(1000, state.range(0) == 1)) lines.push_back(recording_line(frame));
  std::size_t k = 0, bytes = 0;
  for (auto _ : state) {
    auto parsed = parse_recording_line(lines[k]);
    benchmark::DoNotOptimize(parsed);
    bytes += lines[k].size();
    k = (k + 1) % lines.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRecordingLine)->Arg(0)->Arg(1);

// A file of 100000 frames (random values: 47 MB) read whole, frame after
// frame; the file is in the page cache after the first run.
void BM_ReadRecording(benchmark::State& state) {
  const testing::TempFolder folder("pelm-bench-recording");
  PosixFileSystem files(folder.path().string());
  const auto frames = static_cast<int>(state.range(0));
  {
    RecordingWriter writer(files, "r.csv", Existing::kReplace);
    for (const RecordedFrame& frame : recorded(frames, true)) writer.write(frame);
  }
  for (auto _ : state) {
    RecordingReader reader(files, "r.csv");
    std::int64_t read = 0;
    while (const std::optional<RecordedFrame> frame = reader.next()) {
      benchmark::DoNotOptimize(frame->values.data());
      ++read;
    }
    if (read != frames) state.SkipWithError("the recording did not read back whole");
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ReadRecording)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelm
