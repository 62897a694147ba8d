// The plant at scale: 50 stations' links on one mosquitto, one pelm
// collect on PostgreSQL, the broker restarted halfway. Each station
// inspects as fast as the plant takes its parts: the next as soon as the
// broker has acknowledged the one before, and every 10 ms while the broker
// is away (the parts still come down the line). Figures: inspections
// collected per second, the time from a verdict to its row (median and
// 99th percentile, as PostgreSQL's clock and the station's tell it), and
// every inspection's count of rows, which must be one.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "bench_support.h"
#include "fakes/inspection_reports.h"
#include "fakes/shared_outbox.h"
#include "history_pg/pg_plant_store.h"
#include "mqtt/mosquitto_client.h"
#include "plant/station_link.h"
#include "support/mosquitto_broker.h"
#include "support/postgres_server.h"

namespace pelm::bench {
namespace {

using Status = sparkplug::EdgeNode::Status;
constexpr int kStations = 50;
constexpr int kPartsEach = 200;
constexpr std::size_t kTotal = static_cast<std::size_t>(kStations) * kPartsEach;

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void run_station(const std::string& url, int index, std::atomic<int>& done) {
  SharedOutbox outbox;
  const std::string name = "line-" + std::to_string(index);
  plant::StationLink link(std::make_unique<MosquittoClient>(parse_broker_url(url)), outbox.opener(),
                          {"pelm", name, "pad"}, {"1.0.0", "bracket@3", ""},
                          {std::chrono::milliseconds(50), std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
  for (int n = 1; n <= kPartsEach; ++n) {
    auto report = sample_report(n, wall_ms());
    report.uid = name + "-" + std::to_string(n);
    outbox.add(report);
    link.inspection_stored();
    link.wait_for_status([](const Status& s) { return s.waiting == 0 || !s.online; }, std::chrono::seconds(60));
    if (!link.status().online) link.wait_for_status([](const Status& s) { return s.online; }, std::chrono::milliseconds(10));
  }
  link.wait_for_status([](const Status& s) { return s.waiting == 0; }, std::chrono::seconds(120));
  ++done;
}

std::size_t rows_now(PgPlantStore& store) { return store.inspection_rows().size(); }

void BM_PlantFiftyStations(benchmark::State& state) {
  testing::PostgresServer db;
  if (!db.start()) {
    state.SkipWithError(("no PostgreSQL server: " + db.problem()).c_str());
    return;
  }
  testing::MosquittoBroker broker;
  if (!broker.start()) {
    state.SkipWithError("the broker did not start");
    return;
  }
  PgPlantStore store(db.url());  // the schema, before the collector starts
  testing::ServerProcess collector(
      std::vector<std::string>{program_path("pelm"), "collect", "--mqtt", broker.url(), "--db", db.url()});
  if (!collector.wait_for("collecting")) {
    state.SkipWithError("the collector did not start");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> done{0};
    std::vector<std::thread> stations;
    for (int i = 0; i < kStations; ++i) stations.emplace_back(run_station, broker.url(), i + 1, std::ref(done));
    // Halfway, the broker goes and comes back.
    while (rows_now(store) < kTotal / 2) ::poll(nullptr, 0, 20);
    broker.stop();
    broker.start();
    for (auto& t : stations) t.join();
    while (rows_now(store) < kTotal && std::chrono::steady_clock::now() - start < std::chrono::minutes(5)) {
      ::poll(nullptr, 0, 20);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const PgRows rows = store.inspection_rows();
    std::map<std::string, int> copies;
    std::vector<double> latency;
    for (const auto& row : rows) {
      ++copies[row[1]];
      latency.push_back(std::stod(row[4]));
    }
    std::sort(latency.begin(), latency.end());
    const auto at = [&](double q) { return latency.empty() ? 0.0 : latency[static_cast<std::size_t>(q * (latency.size() - 1))]; };
    int twice = 0;
    for (const auto& [uid, n] : copies) twice += n > 1 ? 1 : 0;
    state.counters["inspections"] = static_cast<double>(kTotal);
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["missing"] = static_cast<double>(kTotal) - static_cast<double>(copies.size());
    state.counters["stored_twice"] = twice;
    state.counters["per_second"] = static_cast<double>(rows.size()) / seconds;
    state.counters["verdict_to_row_ms_median"] = at(0.5);
    state.counters["verdict_to_row_ms_p99"] = at(0.99);
  }
  collector.stop(SIGTERM);
}
BENCHMARK(BM_PlantFiftyStations)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pelm::bench
