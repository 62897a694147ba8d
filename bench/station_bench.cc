// The inspection station's costs on this machine's own disk: a verdict from
// a frame (decided and durably stored), a commit alone, the history's stats
// and a filtered list over a million inspections, the control chart of a
// hundred thousand, and memory over a run of ten thousand parts.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "chart/chart.h"
#include "commands/station_commands.h"
#include "files/posix_file_system.h"
#include "history/sqlite_history_store.h"
#include "sim/line_frames.h"
#include "station/station.h"
#include "support/temp_folder.h"
#include "system/system_wall_clock.h"

namespace pelm {
namespace {

using station::HistoryFilter;

constexpr std::int64_t kStart = 1798000000000;  // 2026-12-22, in ms since 1970 UTC
constexpr std::int64_t kStepMs = 2000;          // a part every two seconds

std::vector<RawFrame> line_parts(int count, double defects) {
  sim::LineFrames line(42, {.defect_rate = defects});
  std::vector<RawFrame> parts;
  for (int i = 0; i < count; ++i) parts.push_back(line.next());
  return parts;
}

station::Reference good_reference(const std::string& name) {
  return station::build_reference(name, line_parts(5, 0.0), {}, {});
}

// A history of `count` inspections of three references, a part every two
// seconds, about one in twenty failed, filled in one transaction with the
// store's own schema (the store is opened first to make it).
class FilledHistory {
 public:
  FilledHistory(long count, int names) : path_(folder_.file("pelm.db")) {
    std::vector<station::Reference> references;
    {
      history::SqliteHistoryStore store(path_);
      for (const char* name : {"arm", "bracket", "cover"}) references.push_back(store.add_reference(good_reference(name)));
    }
    const std::vector<RawFrame> parts = line_parts(1000, 0.05);
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO inspections (uid, inspected_at, inspected_utc_ms, station, part_id, reference_id, "
                       "software_version, verdict, reasons, contact_area, angle_degrees, offset_inches, outside_elements, "
                       "raw_frame) VALUES (?, '2026-12-22T14:03:07.123+01:00', ?, 'line1', ?, ?, '1.0.0', ?, ?, ?, 0, 0, 0, ?)",
                       -1, &insert, nullptr);
    station::UidMaker uids(1);
    for (long i = 0; i < count; ++i) {
      const RawFrame& frame = parts[static_cast<std::size_t>(i % 1000)];
      const station::Decision decision = station::decide(references[1], frame);
      const std::string uid = uids.next(), part = "line1-" + std::to_string(i + 1);
      const bool pass = decision.verdict == station::Verdict::kPass;
      sqlite3_bind_text(insert, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 2, kStart + i * kStepMs);
      sqlite3_bind_text(insert, 3, part.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 4, i % names + 1);
      sqlite3_bind_text(insert, 5, pass ? "pass" : "fail", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 6, pass ? "" : "contact area 0.202 sq in, 43 % below the reference's 0.353 (tolerance 5 %)",
                        -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 7, decision.figures.contact_area);
      sqlite3_bind_blob(insert, 8, frame.data(), static_cast<int>(frame.size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Left as the first schema had it, so that opening the store takes the
    // step that counts them into its daily totals.
    sqlite3_exec(db, "DROP TABLE inspection_totals; COMMIT; PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const auto start = std::chrono::steady_clock::now();
    { history::SqliteHistoryStore migrated(path_); }
    migration_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  double migration_ms() const { return migration_ms_; }
  const std::string& path() const { return path_; }
  std::int64_t hour(int n) const { return kStart + n * 3600000LL; }

 private:
  testing::TempFolder folder_{"pelm-bench-history"};
  std::string path_;
  double migration_ms_ = 0;
};

// Built once per run: a million inspections take a while to write.
FilledHistory& million() {
  static FilledHistory history(1000000, 3);
  return history;
}
FilledHistory& hundred_thousand() {
  static FilledHistory history(100000, 1);
  return history;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The mean time of an iteration in milliseconds, as a counter the goals
// list reads.
class MeanMs {
 public:
  explicit MeanMs(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
  ~MeanMs() {
    if (state_.iterations() > 0) {
      state_.counters["ms"] = ms(std::chrono::steady_clock::now() - start_) / static_cast<double>(state_.iterations());
    }
  }
  MeanMs(const MeanMs&) = delete;
  MeanMs& operator=(const MeanMs&) = delete;

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_;
};

// A part from the frame's last byte to its verdict stored on disk: decided
// against the reference, committed with a full sync, handed back.
void BM_VerdictFromFrame(benchmark::State& state) {
  const testing::TempFolder folder("pelm-bench-verdict");
  history::SqliteHistoryStore store(folder.file("pelm.db"));
  SystemWallClock clock;
  station::UidMaker uids;
  station::Station station(store, clock, uids, store.add_reference(good_reference("bracket")), "line1");
  const std::vector<RawFrame> parts = line_parts(100, 0.2);
  std::size_t next = 0;
  double worst = 0, total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(station.inspect(parts[next++ % parts.size()]));
    const double took = ms(std::chrono::steady_clock::now() - start);
    worst = std::max(worst, took);
    total += took;
  }
  state.counters["ms"] = total / static_cast<double>(state.iterations());
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_VerdictFromFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The decision alone, the part of a verdict that is computing.
void BM_Decide(benchmark::State& state) {
  const station::Reference reference = good_reference("bracket");
  const std::vector<RawFrame> parts = line_parts(100, 0.2);
  std::size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(station::decide(reference, parts[next++ % parts.size()]));
}
BENCHMARK(BM_Decide)->Unit(benchmark::kMicrosecond);

// One inspection stored, its transaction committed with a full sync.
void BM_DurableCommit(benchmark::State& state) {
  const testing::TempFolder folder("pelm-bench-commit");
  history::SqliteHistoryStore store(folder.file("pelm.db"));
  const station::Reference reference = store.add_reference(good_reference("bracket"));
  station::Inspection inspection = station::inspection_of(station::decide(reference, line_parts(1, 0)[0]), reference,
                                                          line_parts(1, 0)[0]);
  inspection.station = "line1";
  station::UidMaker uids;
  const MeanMs mean(state);
  for (auto _ : state) {
    inspection.uid = uids.next();
    benchmark::DoNotOptimize(store.add_inspection(inspection));
  }
}
BENCHMARK(BM_DurableCommit)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HistoryStatsOfAMillion(benchmark::State& state) {
  history::SqliteHistoryStore store(million().path());
  HistoryFilter filter;
  if (state.range(0) == 1) filter.reference = "bracket";
  if (state.range(0) == 2) filter.since_utc_ms = million().hour(24 * 7), filter.until_utc_ms = million().hour(24 * 14);
  const MeanMs mean(state);
  for (auto _ : state) benchmark::DoNotOptimize(store.stats(filter));
  state.counters["migration_ms"] = million().migration_ms();
}
BENCHMARK(BM_HistoryStatsOfAMillion)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list a QA engineer asks for: one reference over one shift, or the
// fails of one day, every inspection read whole (frame included).
void BM_FilteredHistoryOfAMillion(benchmark::State& state) {
  history::SqliteHistoryStore store(million().path());
  HistoryFilter filter;
  if (state.range(0) == 0) {
    filter.reference = "bracket";
    filter.since_utc_ms = million().hour(100);
    filter.until_utc_ms = million().hour(108);
  } else {
    filter.verdict = station::Verdict::kFail;
    filter.since_utc_ms = million().hour(200);
    filter.until_utc_ms = million().hour(224);
  }
  long rows = 0;
  const MeanMs mean(state);
  for (auto _ : state) {
    rows = 0;
    store.for_each_inspection(filter, [&](const station::Inspection&) { ++rows; });
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FilteredHistoryOfAMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// `pelm history --stats` and a filtered `pelm history --csv` as a program,
// start to end, over a million inspections.
void BM_HistoryCommandOfAMillion(benchmark::State& state) {
  const std::string db = million().path();
  const std::string words = state.range(0) == 0 ? "--stats" : "--csv --reference bracket --since 2026-12-26T14:00Z --until 2026-12-26T22:00Z";
  const std::string command = bench::program_path("pelm") + " history " + words + " --db " + db + " > /dev/null";
  const MeanMs mean(state);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pelm history failed");
  }
}
BENCHMARK(BM_HistoryCommandOfAMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The control chart of a hundred thousand inspections into a PNG picture:
// read from the history, drawn and encoded (the file itself left out).
void BM_PlotOfAHundredThousand(benchmark::State& state) {
  history::SqliteHistoryStore store(hundred_thousand().path());
  PosixFileSystem files(".");
  SystemWallClock clock;
  station::UidMaker uids;
  std::size_t bytes = 0;
  std::string out, err;
  StationServices services{files, store, clock, uids, [] { return RawFrame{}; },
                           [&](const std::string&, std::span<const std::uint8_t> png) { bytes = png.size(); }, "bench",
                           {[&](std::string_view t) { out += t; }, [&](std::string_view t) { err += t; }, {}}};
  HistoryOptions options;
  options.plot = "chart.png";
  long points = 0;
  store.for_each_inspection({}, [&](const station::Inspection&) { ++points; });
  const MeanMs mean(state);
  for (auto _ : state) {
    if (run_history(options, services) != 0) state.SkipWithError(err.c_str());
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["png_kib"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_PlotOfAHundredThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Resident memory of a station over 10,000 parts: after the first thousand,
// and at the end.
void BM_MemoryOverTenThousandParts(benchmark::State& state) {
  for (auto _ : state) {
    const testing::TempFolder folder("pelm-bench-memory");
    history::SqliteHistoryStore store(folder.file("pelm.db"));
    SystemWallClock clock;
    station::UidMaker uids;
    station::Station station(store, clock, uids, store.add_reference(good_reference("bracket")), "line1");
    sim::LineFrames line(3, {.defect_rate = 0.1});
    std::int64_t after_thousand = 0, half_way = 0;
    for (int part = 1; part <= 10000; ++part) {
      station.inspect(line.next());
      if (part == 1000) after_thousand = bench::own_resident_kib(::getpid()).value_or(0);
      if (part == 5000) half_way = bench::own_resident_kib(::getpid()).value_or(0);
    }
    const std::int64_t at_end = bench::own_resident_kib(::getpid()).value_or(0);
    // SQLite's page cache fills to its bound (2 MiB) early in the run;
    // after that the memory stays where it is.
    state.counters["kib_after_1000"] = static_cast<double>(after_thousand);
    state.counters["kib_after_5000"] = static_cast<double>(half_way);
    state.counters["kib_after_10000"] = static_cast<double>(at_end);
    state.counters["growth_kib"] = static_cast<double>(at_end - after_thousand);
    state.counters["second_half_growth_kib"] = static_cast<double>(at_end - half_way);
  }
}
BENCHMARK(BM_MemoryOverTenThousandParts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pelm
