// The plant at scale: 50 stations as the programs they are at a line
// (pelm-sensor serving each pad on a pseudo-terminal, pelm inspect --count
// --mqtt judging its parts into a history of its own), one mosquitto and
// one pelm collect on PostgreSQL, all on this machine; the broker is
// stopped and started again when the first station is halfway through its
// parts. /0: the pads answer at once (--fast) and every station inspects as
// fast as it can; /1: at the line's pace, a reply taking its 183 ms.
// Figures: inspections collected per second, the time from a verdict (the
// inspection's time at its station) to the commit of its row (PostgreSQL's
// own commit timestamp), and every inspection a station stored found in
// PostgreSQL exactly once.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "bench_support.h"
#include "history_pg/pg_connection.h"
#include "history_pg/pg_plant_store.h"
#include "support/mosquitto_broker.h"
#include "support/plant_station.h"
#include "support/postgres_server.h"

namespace pelm::bench {
namespace {

using testing::PlantStation;

constexpr int kStations = 50;
constexpr int kWaitAtEndSeconds = 300;

struct Pace {
  bool fast;
  int parts;  // each station's
};
constexpr Pace kPaces[] = {{true, 2000}, {false, 100}};

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

testing::StationPrograms station_programs() { return {program_path("pelm"), program_path("pelm-sensor")}; }

// The stations, each with its pad and the same reference in its history;
// empty (with the reason in `problem`) when one could not be set up.
std::vector<std::unique_ptr<PlantStation>> stations_at(const Pace& pace, const std::string& reference_file,
                                                       std::string& problem) {
  std::vector<std::unique_ptr<PlantStation>> stations;
  for (int i = 1; i <= kStations; ++i) {
    std::vector<std::string> pad{"--line", "--defects", "0.2", "--seed", std::to_string(i)};
    if (pace.fast) pad.push_back("--fast");
    auto station = std::make_unique<PlantStation>(station_programs(), "line-" + std::to_string(i), pad);
    problem = !station->started() ? "pelm-sensor named no device"
              : i == 1            ? station->make_reference(5, reference_file)
                                  : station->import_reference(reference_file);
    if (!problem.empty()) return {};
    stations.push_back(std::move(station));
  }
  return stations;
}

std::size_t rows_now(PgConnection& db) { return std::stoul(db.query("SELECT count(*) FROM inspections", {})[0][0]); }

// Each row's verdict to commit (all rows, and those committed before the
// broker stopped), the last verdict's time and the last commit's (ms since
// 1970).
struct CommitTimes {
  std::vector<double> delays_ms;
  std::vector<double> steady_delays_ms;
  double last_verdict_ms = 0;
  double last_ms = 0;
};

CommitTimes commit_times(PgConnection& db, double broker_stopped_ms) {
  CommitTimes times;
  const PgRows rows =
      db.query("SELECT extract(epoch FROM pg_xact_commit_timestamp(xmin)) * 1000, inspected_utc_ms FROM inspections", {});
  for (const auto& row : rows) {
    const double committed = std::stod(row[0]);
    const double verdict = std::stod(row[1]);
    const double delay = committed - verdict;
    times.last_verdict_ms = std::max(times.last_verdict_ms, verdict);
    times.delays_ms.push_back(delay);
    if (committed < broker_stopped_ms) times.steady_delays_ms.push_back(delay);
    times.last_ms = std::max(times.last_ms, committed);
  }
  std::sort(times.delays_ms.begin(), times.delays_ms.end());
  std::sort(times.steady_delays_ms.begin(), times.steady_delays_ms.end());
  return times;
}

double quantile(const std::vector<double>& sorted, double q) {
  return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

void BM_PlantFiftyStationPrograms(benchmark::State& state) {
  const Pace pace = kPaces[state.range(0)];
  // Each row's own commit time, from the server's clock.
  testing::PostgresServer server({"track_commit_timestamp=on"});
  if (!server.start()) {
    state.SkipWithError(("no PostgreSQL server: " + server.problem()).c_str());
    return;
  }
  testing::MosquittoBroker broker;
  if (!broker.start()) {
    state.SkipWithError("the broker did not start");
    return;
  }
  PgPlantStore store(server.url());  // the schema, before the collector starts
  PgConnection db(server.url());
  testing::ServerProcess collector({program_path("pelm"), "collect", "--mqtt", broker.url(), "--db", server.url()});
  if (!collector.wait_for("collecting")) {
    state.SkipWithError("the collector did not start");
    return;
  }
  testing::TempFolder shared{"pelm-plant-bench"};
  for (auto _ : state) {
    std::string problem;
    auto stations = stations_at(pace, shared.file("bracket.json"), problem);
    if (stations.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
    const double start_ms = wall_ms();
    const std::int64_t collector_cpu_ns = process_cpu_ns(collector.pid()).value_or(0);
    for (auto& s : stations) s->start_inspecting(broker.url(), pace.parts, kWaitAtEndSeconds);
    if (!stations.front()->wait_for_part(pace.parts / 2)) {
      state.SkipWithError(("the first station did not get halfway: " + stations.front()->output()).c_str());
      return;
    }
    const double broker_stopped_ms = wall_ms();
    broker.stop();
    if (!broker.start()) {
      state.SkipWithError(("the broker did not start again: " + broker.log()).c_str());
      return;
    }
    int failed = 0;
    std::size_t stored = 0;
    for (auto& s : stations) {
      failed += s->wait_for_end() > 1 ? 1 : 0;
      stored += s->stored_uids().size();
    }
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (rows_now(db) < stored && std::chrono::steady_clock::now() < guard) ::poll(nullptr, 0, 50);
    const double collector_ms =
        static_cast<double>(process_cpu_ns(collector.pid()).value_or(0) - collector_cpu_ns) / 1e6;
    const double collecting_ms = wall_ms() - start_ms;

    const testing::PlantDelivery d = testing::delivery_of(stations, store);
    const CommitTimes times = commit_times(db, broker_stopped_ms);
    state.counters["stations_failed"] = failed;
    state.counters["inspections"] = static_cast<double>(d.stored);
    state.counters["rows"] = static_cast<double>(d.rows);
    state.counters["missing"] = static_cast<double>(d.missing);
    state.counters["stored_twice"] = static_cast<double>(d.twice);
    state.counters["unknown"] = static_cast<double>(d.unknown);
    state.counters["left_waiting"] = static_cast<double>(d.waiting);
    state.counters["historical"] = static_cast<double>(d.historical);
    state.counters["decided_per_second"] = static_cast<double>(d.stored) / ((times.last_verdict_ms - start_ms) / 1000.0);
    state.counters["per_second"] = static_cast<double>(d.rows) / ((times.last_ms - start_ms) / 1000.0);
    state.counters["verdict_to_row_ms_median"] = quantile(times.delays_ms, 0.5);
    state.counters["verdict_to_row_ms_p99"] = quantile(times.delays_ms, 0.99);
    state.counters["verdict_to_row_ms_max"] = quantile(times.delays_ms, 1.0);
    state.counters["before_restart_ms_median"] = quantile(times.steady_delays_ms, 0.5);
    state.counters["before_restart_ms_p99"] = quantile(times.steady_delays_ms, 0.99);
    state.counters["collector_cpu_percent"] = 100.0 * collector_ms / collecting_ms;
  }
  collector.stop(SIGTERM);
}
BENCHMARK(BM_PlantFiftyStationPrograms)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pelm::bench
