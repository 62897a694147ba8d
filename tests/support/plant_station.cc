/*
 * Runs a sensor program and pelm as child processes, then compares what the stations stored with
 * what reached the plant's database. The constructor starts the sensor and takes the device from
 * its first line; later commands open that device and share one history file. A reference has to
 * be made or imported before inspecting, and start_inspecting must precede wait_for_part and
 * wait_for_end, which use its process directly. delivery_of reads the histories and the plant's
 * rows afterwards.
 */
#include "support/plant_station.h"

#include <cstdio>
#include <map>
#include <set>

#include "history/sqlite_history_store.h"
#include "history_pg/pg_plant_store.h"

namespace pelm::testing {
namespace {

// What starts the part of a verdict's line: "PASS  part P-0001  bracket@1 ...".
constexpr const char* kVerdictMark = "  part P-";

// pelm-sensor's first line names the device it serves.
std::string first_line(ServerProcess& program) {
  // Waiting for the newline ensures the whole line has arrived. The empty result makes started()
  // false.
  if (!program.wait_for("\n")) return "";
  const std::string log = program.log();
  return log.substr(0, log.find('\n'));
}

}  // namespace

std::string plant_part_id(int n) {
  char id[16];
  // Four digits is a minimum width: 7 gives P-0007 and 12345 gives P-12345.
  std::snprintf(id, sizeof id, "P-%04d", n);
  return id;
}

PlantStation::PlantStation(const StationPrograms& programs, std::string name,
                           const std::vector<std::string>& sensor_args)
    : programs_(programs), name_(std::move(name)) {
  std::vector<std::string> argv{programs_.sensor};
  argv.insert(argv.end(), sensor_args.begin(), sensor_args.end());
  sensor_ = std::make_unique<ServerProcess>(argv);
  device_ = first_line(*sensor_);
}

std::string PlantStation::make_reference(int parts, const std::string& file) {
  std::string output;
  // The || runs the export only after the creation has succeeded.
  if (run_to_end({programs_.pelm, "reference", "create", kReference, "--scan", std::to_string(parts), "--port", device_,
                  "--db", history()},
                 &output) != 0 ||
      run_to_end({programs_.pelm, "reference", "export", kReference, "-o", file, "--db", history()}, &output) != 0) {
    // Callers take an empty string as success, so a failure that printed nothing still needs a
    // text.
    return output.empty() ? "pelm reference failed" : output;
  }
  return "";
}

std::string PlantStation::import_reference(const std::string& file) {
  std::string output;
  if (run_to_end({programs_.pelm, "reference", "import", file, "--db", history()}, &output) != 0) {
    return output.empty() ? "pelm reference import failed" : output;
  }
  return "";
}

void PlantStation::start_inspecting(const std::string& broker_url, int parts, int wait_seconds) {
  inspect_ = std::make_unique<ServerProcess>(std::vector<std::string>{
      programs_.pelm, "inspect", "--reference", kReference, "--port", device_, "--count", std::to_string(parts),
      "--part-id", plant_part_id(1), "--station", name_, "--db", history(), "--mqtt", broker_url, "--mqtt-wait",
      std::to_string(wait_seconds)});
}

int PlantStation::verdicts_told() {
  const std::string log = output();
  int told = 0;
  for (std::size_t at = log.find(kVerdictMark); at != std::string::npos; at = log.find(kVerdictMark, at + 1)) ++told;
  return told;
}

// The spaces after the id end the match: without them, waiting for P-1000 would also accept
// P-10000.
bool PlantStation::wait_for_part(int part) { return inspect_->wait_for("  part " + plant_part_id(part) + "  "); }

int PlantStation::wait_for_end() { return inspect_->wait_for_end(); }

std::string PlantStation::output() { return inspect_ ? inspect_->log() : ""; }

std::vector<std::string> PlantStation::stored_uids() const {
  history::SqliteHistoryStore store(history());
  std::vector<std::string> uids;
  store.for_each_inspection({}, [&](const station::Inspection& i) { uids.push_back(i.uid); });
  return uids;
}

std::size_t PlantStation::waiting_for_plant() const { return history::SqliteHistoryStore(history()).count_waiting_for_plant(); }

PlantDelivery delivery_of(std::span<const std::unique_ptr<PlantStation>> stations, PgPlantStore& plant) {
  PlantDelivery d;
  std::set<std::string> stored;
  for (const auto& station : stations) {
    // A set, so a uid found in two histories counts once in `stored`.
    for (std::string& uid : station->stored_uids()) stored.insert(std::move(uid));
    d.waiting += station->waiting_for_plant();
  }
  d.stored = stored.size();
  std::map<std::string, int> copies;
  const PgRows rows = plant.inspection_rows();
  d.rows = rows.size();
  for (const auto& row : rows) {
    // The second column is used as the uid; the fourth is a boolean, which PostgreSQL writes as
    // "t" when true.
    ++copies[row[1]];
    if (row[3] == "t") ++d.historical;
  }
  // With a, b, c stored and rows a, a, b, d: a counts as twice, d as unknown and c as missing.
  // These count uids, not rows, so two rows of d would add one to twice and one to unknown.
  for (const auto& [uid, n] : copies) {
    if (n > 1) ++d.twice;
    if (!stored.contains(uid)) ++d.unknown;
  }
  for (const std::string& uid : stored) d.missing += copies.contains(uid) ? 0 : 1;
  return d;
}

}  // namespace pelm::testing
