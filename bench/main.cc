// Runs the benchmarks, then lists every figure that has a goal next to the
// goal. Figures are printed, never judged: a missed goal is a note for
// bench/README.md, not a failure.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Prints a table of measured figures next to their goals once the benchmark run is over.
// GoalReporter sits between the library and the console: as results come in it passes them on to
// the usual console output and keeps their counters in a map keyed by benchmark and counter name.
// After the run, print_goals walks the goal table and looks up each row in that map by the same
// two strings. The run must therefore finish before the goals are printed, and a row whose strings
// match no stored counter shows as "not run".
enum class Bound { kAtMost, kAtLeast, kNone };

// One row of the printed table. The rows are printed in the order they stand in, and several rows
// may read different counters of the same benchmark.
struct Goal {
  const char* figure;
  // Key of the run in figures_: the function name, with "/" and the arguments when the row means
  // one particular run. It is not the full name on the console: a run listed there with iteration
  // or real-time suffixes is still found as "BM_PlantFiftyStationPrograms/0".
  const char* benchmark;
  // Must match the name the benchmark gives in state.counters, letter for letter. The library's
  // own time columns are not counters, so a time can appear here only if the benchmark also sets
  // it as a counter.
  const char* counter;
  // With kNone the row is for information: its measured value is printed, the goal column shows
  // "-", and the number in goal is not read.
  Bound bound;
  // In the same unit as the counter, since the two are compared as they are, with no conversion.
  // The limit itself counts as met, so a goal of at most 0 can be reached by a measured 0.
  double goal;
  // Only printed after the number; it scales nothing. Counts without a unit use an empty string.
  const char* unit;
};

// clang-format off
const Goal kGoals[] = {
    {"program CPU per paced frame, % of line time",        "BM_PacedFrameEndToEnd", "cpu_pct_of_line",        Bound::kAtMost,  0.5,   "%"},
    {"sensor CPU per paced frame, % of line time",         "BM_PacedFrameEndToEnd", "sensor_cpu_pct_of_line", Bound::kAtMost,  0.5,   "%"},
    {"paced frame time, x line time",                      "BM_PacedFrameEndToEnd", "time_x_line",            Bound::kAtMost,  1.01,  "x"},
    {"terminal bytes per paced frame (160 presents)",      "BM_PacedFrameEndToEnd", "terminal_bytes_per_frame", Bound::kAtMost, 3072, "B"},
    {"byte to terminal at the line rate, median",          "BM_ByteToScreenLatency", "median_x_byte_time",   Bound::kAtMost,  1,     "byte times"},
    {"byte to terminal at the line rate, 99th percentile", "BM_ByteToScreenLatency", "p99_x_byte_time",      Bound::kAtMost,  1,     "byte times"},
    {"byte to terminal at the line rate, worst",           "BM_ByteToScreenLatency", "max_x_byte_time",      Bound::kNone,    0,     "byte times"},
    {"byte to its present written, median",                "BM_ByteToScreenLatency", "presented_median_x_byte_time", Bound::kNone, 0,  "byte times"},
    {"byte to its present written, 99th percentile",       "BM_ByteToScreenLatency", "presented_p99_x_byte_time", Bound::kNone, 0,     "byte times"},
    {"byte to its present written, worst",                 "BM_ByteToScreenLatency", "presented_max_x_byte_time", Bound::kNone, 0,     "byte times"},
    {"write calls per present, paced",                     "BM_PacedFrameEndToEnd", "writes_per_present",     Bound::kAtMost,  1,     ""},
    {"terminal bytes per frame shown at once",             "BM_TerminalFrameInOnePresent", "bytes_per_frame", Bound::kAtMost,  3072,  "B"},
    {"write calls per present, frame at once",             "BM_TerminalFrameInOnePresent", "writes_per_present", Bound::kAtMost, 1,   ""},
    {"frames/s, screen model and renderer",                "BM_TerminalFrameInOnePresent", "frames_per_s",    Bound::kAtLeast, 20000, "/s"},
    {"frames/s unpaced end to end (pelm-sensor --fast)",   "BM_UnpacedFramesEndToEnd", "frames_per_s",        Bound::kAtLeast, 1000,  "/s"},
    {"write calls per present, unpaced",                   "BM_UnpacedFramesEndToEnd", "writes_per_present",  Bound::kAtMost,  1,     ""},
    {"terminal bytes per full page, a colour per row",     "BM_TerminalFullPage",   "bytes_per_page",         Bound::kNone,    0,     "B"},
    {"CPU per full page, a colour per row",                "BM_TerminalFullPage",   "cpu_us_per_page",        Bound::kNone,    0,     "us"},
    {"terminal bytes per full page, a colour per cell",    "BM_TerminalFullPageColourPerCell", "bytes_per_page", Bound::kNone, 0,   "B"},
    {"CPU per frame shown at once",                        "BM_TerminalFrameInOnePresent", "cpu_us_per_frame", Bound::kNone,   0,     "us"},
    {"CPU per frame shown cell by cell, % of line",        "BM_TerminalFrameCellByCell", "cpu_pct_of_line",   Bound::kNone,    0,     "%"},
    {"bytes per frame cell by cell, 256 colours",          "BM_TerminalFrameCellByCell", "bytes_per_frame",   Bound::kAtMost,  3072,  "B"},
    {"bytes per frame cell by cell, 16 colours set",       "BM_TerminalFrameCellByCell16Colours", "bytes_per_frame", Bound::kAtMost, 3072, "B"},
    {"whole program: 1.2 cycle, program CPU % of line",    "BM_ProgramInPty",       "cpu_pct_of_line",        Bound::kAtMost,  1,     "%"},
    {"whole program: 1.2 cycle, sensor CPU % of line",     "BM_ProgramInPty",       "sensor_cpu_pct_of_line", Bound::kAtMost,  1,     "%"},
    {"whole program: 1.2 cycle, terminal bytes",           "BM_ProgramInPty",       "terminal_bytes_per_cycle", Bound::kAtMost, 5120, "B"},
    {"whole program: 1.2 cycle time, x line time",         "BM_ProgramInPty",       "time_x_line",            Bound::kAtMost,  1.01,  "x"},
    {"whole program: wake-ups per s while idle",           "BM_ProgramInPty",       "idle_wakeups_per_s",     Bound::kAtMost,  0,     "/s"},
    {"whole program: peak resident memory (program)",      "BM_ProgramInPty",       "peak_resident_mib",      Bound::kAtMost,  8,     "MiB"},
    {"whole program: its own resident memory (no libraries)", "BM_ProgramInPty",     "own_resident_mib",       Bound::kNone,    0,     "MiB"},
    {"whole program: peak resident memory (its sensor)",   "BM_ProgramInPty",       "sensor_peak_resident_mib", Bound::kAtMost, 8,    "MiB"},
    {"floor: sensor's 160 timed wake-ups, % of line",      "BM_TimedWakeUpFloor",   "pct_of_line_per_frame",  Bound::kNone,    0,     "%"},
    {"floor: program's 160 byte wake-ups, % of line",      "BM_ByteWakeUpFloor",    "pct_of_line_per_frame",  Bound::kNone,    0,     "%"},
    {"station: frame to verdict stored, mean",             "BM_VerdictFromFrame",   "ms",                     Bound::kAtMost,  10,    "ms"},
    {"station: frame to verdict stored, worst",            "BM_VerdictFromFrame",   "worst_ms",               Bound::kNone,    0,     "ms"},
    {"station screen: frame's last byte to verdict shown, median", "BM_StationScreenVerdict", "median_ms",     Bound::kAtMost,  10,    "ms"},
    {"station screen: frame's last byte to verdict shown, 99th %", "BM_StationScreenVerdict", "p99_ms",        Bound::kAtMost,  10,    "ms"},
    {"station screen: frame's last byte to verdict shown, worst",  "BM_StationScreenVerdict", "worst_ms",      Bound::kNone,    0,     "ms"},
    {"station: durable commit of an inspection",           "BM_DurableCommit",      "ms",                     Bound::kAtMost,  5,     "ms"},
    {"history --stats of 1,000,000, all",                  "BM_HistoryStatsOfAMillion/0", "ms",               Bound::kAtMost,  200,   "ms"},
    {"history --stats of 1,000,000, one reference",        "BM_HistoryStatsOfAMillion/1", "ms",               Bound::kAtMost,  200,   "ms"},
    {"history --stats of 1,000,000, one week",             "BM_HistoryStatsOfAMillion/2", "ms",               Bound::kAtMost,  200,   "ms"},
    {"history of 1,000,000: its daily totals made (migration)", "BM_HistoryStatsOfAMillion/0", "migration_ms", Bound::kNone, 0,     "ms"},
    {"history of 1,000,000: a reference's shift",          "BM_FilteredHistoryOfAMillion/0", "ms",            Bound::kAtMost,  200,   "ms"},
    {"history of 1,000,000: a day's fails",                "BM_FilteredHistoryOfAMillion/1", "ms",            Bound::kAtMost,  200,   "ms"},
    {"pelm history --stats, 1,000,000, whole program",     "BM_HistoryCommandOfAMillion/0", "ms",             Bound::kAtMost,  200,   "ms"},
    {"pelm history --csv of a shift, whole program",       "BM_HistoryCommandOfAMillion/1", "ms",             Bound::kAtMost,  200,   "ms"},
    {"control chart of 100,000 inspections",               "BM_PlotOfAHundredThousand", "ms",                 Bound::kAtMost,  1000,  "ms"},
    {"station memory growth, parts 1,000 to 10,000",       "BM_MemoryOverTenThousandParts", "growth_kib",     Bound::kNone,    0,     "KiB"},
    {"station memory growth, parts 5,000 to 10,000",       "BM_MemoryOverTenThousandParts", "second_half_growth_kib", Bound::kNone, 0,   "KiB"},
    {"PELM.DAT save, x line time",                         "BM_SaveFrameFile",      "time_x_line",            Bound::kNone,    0,     "x"},
    {"PELM.DAT load, x line time",                         "BM_LoadFrameFile",      "time_x_line",            Bound::kNone,    0,     "x"},
    {"plant, 50 stations flat out: inspections collected/s", "BM_PlantFiftyStationPrograms/0", "per_second",      Bound::kAtLeast, 273,   "/s"},
    {"plant, 50 stations flat out: verdict to row, median", "BM_PlantFiftyStationPrograms/0", "verdict_to_row_ms_median", Bound::kNone, 0, "ms"},
    {"plant, 50 stations flat out: verdict to row, 99th %", "BM_PlantFiftyStationPrograms/0", "verdict_to_row_ms_p99", Bound::kNone, 0,  "ms"},
    {"plant, 50 stations flat out: stored, not collected", "BM_PlantFiftyStationPrograms/0", "missing",           Bound::kAtMost,  0,     ""},
    {"plant, 50 stations flat out: collected twice",        "BM_PlantFiftyStationPrograms/0", "stored_twice",     Bound::kAtMost,  0,     ""},
    {"plant, 50 stations flat out: rows no station stored", "BM_PlantFiftyStationPrograms/0", "unknown",          Bound::kAtMost,  0,     ""},
    {"plant, 50 stations at the line's pace: collected/s",  "BM_PlantFiftyStationPrograms/1", "per_second",       Bound::kNone,    0,     "/s"},
    {"plant, 50 stations paced: verdict to row, median",    "BM_PlantFiftyStationPrograms/1", "verdict_to_row_ms_median", Bound::kNone, 0, "ms"},
    {"plant, 50 stations paced: verdict to row, 99th %",    "BM_PlantFiftyStationPrograms/1", "verdict_to_row_ms_p99", Bound::kNone, 0,  "ms"},
    {"plant, 50 stations paced: stored, not collected",     "BM_PlantFiftyStationPrograms/1", "missing",          Bound::kAtMost,  0,     ""},
    {"plant, 50 stations paced: collected twice",           "BM_PlantFiftyStationPrograms/1", "stored_twice",     Bound::kAtMost,  0,     ""},
    {"plant, 50 stations paced: rows no station stored",    "BM_PlantFiftyStationPrograms/1", "unknown",          Bound::kAtMost,  0,     ""},
    {"calibration applied to a frame",                     "BM_ApplyCalibration",   "us_per_frame",           Bound::kAtMost,  20,    "us"},
    {"calibration applied, with the force figures",        "BM_ApplyCalibrationWithFigures", "us_per_frame",  Bound::kAtMost,  20,    "us"},
};
// clang-format on

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  // Called by the library as results become ready, not once at the end, so figures_ fills up over
  // many calls.
  void ReportRuns(const std::vector<Run>& runs) override {
    // Keeps the ordinary console table; without this call the override would replace it and only
    // the goals would be printed.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Aggregates such as the mean or standard deviation of repeated runs carry the same run
      // name, and would overwrite the measured values with statistics. A run that ended in
      // SkipWithError is left out too, so it cannot supply a figure.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Under its name, and with its arguments for a benchmark run with several.
      auto& counters = figures_[run.run_name.function_name];
      // A later run overwrites the same counter, so with repetitions the last one stands. Under
      // the bare name, runs with different arguments also share one entry: after /0 and then /1,
      // it holds the values of /1, plus those counters only /0 had set.
      for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
      if (!run.run_name.args.empty()) {
        // Keeps runs with different arguments apart: function name "BM_HistoryStatsOfAMillion"
        // with args "2" is stored under "BM_HistoryStatsOfAMillion/2", the form the goal table
        // uses.
        auto& with_args = figures_[run.run_name.function_name + "/" + run.run_name.args];
        for (const auto& [name, counter] : run.counters) with_args[name] = counter.value;
      }
    }
  }

  void print_goals() const {
    // The widths here and in the row format below must agree for the columns to line up. They are
    // minimums: a label longer than 52 characters is printed whole and pushes its row to the
    // right.
    std::printf("\n%-52s %14s %14s\n", "figure", "measured", "goal");
    for (const Goal& goal : kGoals) {
      const std::optional<double> value = figure(goal.benchmark, goal.counter);
      // A benchmark left out by a filter, one that was skipped with an error and a misspelt key
      // all end up here as "not run".
      std::string measured = value ? format(*value, goal.unit) : "not run";
      std::string target = "-";
      std::string verdict;
      if (goal.bound != Bound::kNone) {
        target = std::string(goal.bound == Bound::kAtMost ? "<= " : ">= ") + format(goal.goal, goal.unit);
        // Without a measured value the verdict stays empty, so a row that was not run still shows
        // its goal but is counted neither way.
        if (value) verdict = met(goal, *value) ? "met" : "missed";
      }
      std::printf("%-52s %14s %14s  %s\n", goal.figure, measured.c_str(), target.c_str(), verdict.c_str());
    }
  }

 private:
  // Uses find rather than operator[], so a lookup adds no empty entries and a missing counter
  // stays distinct from a measured 0.
  std::optional<double> figure(const std::string& benchmark, const std::string& counter) const {
    const auto run = figures_.find(benchmark);
    if (run == figures_.end()) return std::nullopt;
    const auto value = run->second.find(counter);
    if (value == run->second.end()) return std::nullopt;
    return value->second;
  }
  // Expects a bound other than kNone, which would be treated as kAtLeast; print_goals checks that
  // first. The unrounded value is compared, so 1.012 against a goal of at most 1.01 is missed
  // although both print as "1.01 x".
  static bool met(const Goal& goal, double value) {
    return goal.bound == Bound::kAtMost ? value <= goal.goal : value >= goal.goal;
  }
  static std::string format(double value, const char* unit) {
    char text[64];
    // From 100 up, whole numbers, because three significant digits would turn 3072 into 3.07e+03.
    // Below that, three digits: 12.345 becomes 12.3. The unit goes in as an argument, so a "%" is
    // printed as it is and not read as a format.
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f %s" : "%.3g %s", value, unit);
    return text;
  }

  // Benchmark key to counter name to last value. Filled by ReportRuns and read by print_goals.
  std::map<std::string, std::map<std::string, double>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv, so whatever is left for the next check is unknown.
  benchmark::Initialize(&argc, argv);
  // Stops before anything is measured, so a mistyped flag does not cost a full run with the wrong
  // settings.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  // Returns when the selected benchmarks are done, having called ReportRuns on the way; the goals
  // can only be printed after it.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_goals();
  benchmark::Shutdown();
  return 0;
}
