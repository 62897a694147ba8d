#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/server_process.h"
#include "support/temp_folder.h"

namespace pelm {
class PgPlantStore;
}

namespace pelm::testing {

// The two programs a station runs, by path.
struct StationPrograms {
  std::string pelm;
  std::string sensor;
};

// A station of the plant as programs, as it runs at a line: pelm-sensor
// serving its pad on a pseudo-terminal, and pelm inspect --count judging
// the parts into a history of its own (pelm.db in a folder of its own),
// publishing each with --mqtt.
class PlantStation {
 public:
  static constexpr const char* kReference = "bracket";

  // Starts the pad with `sensor_args` (--fast, --line ...); false from
  // started() when it named no device.
  PlantStation(const StationPrograms& programs, std::string name, const std::vector<std::string>& sensor_args);

  bool started() const { return !device_.empty(); }
  const std::string& name() const { return name_; }
  std::string history() const { return folder_.file("pelm.db"); }

  // The reference from `parts` scans of the pad, written to `file` as
  // export writes it; the others import it. Each returns what the program
  // printed when it failed, empty when it did not.
  std::string make_reference(int parts, const std::string& file);
  std::string import_reference(const std::string& file);

  // Starts pelm inspect --count `parts`, its part ids P-0001 on, waiting up
  // to `wait_seconds` at the end for the broker to take what is left.
  void start_inspecting(const std::string& broker_url, int parts, int wait_seconds);
  // How many verdicts the station has told so far.
  int verdicts_told();
  // Blocks until the station has told the verdict of part `part` (false
  // when it ended first, or after the guard of ServerProcess::wait_for).
  bool wait_for_part(int part);
  // Blocks until pelm inspect has ended; its exit status.
  int wait_for_end();
  // What pelm inspect printed on both outputs.
  std::string output();

  // The uids of every inspection in the station's history, and how many of
  // them still wait there for the broker. Only once inspect has ended.
  std::vector<std::string> stored_uids() const;
  std::size_t waiting_for_plant() const;

 private:
  StationPrograms programs_;
  std::string name_;
  TempFolder folder_{"pelm-plant-station"};
  std::unique_ptr<ServerProcess> sensor_;
  std::string device_;
  std::unique_ptr<ServerProcess> inspect_;
};

// The part id pelm inspect gives part `n` of a station's run.
std::string plant_part_id(int n);

// How the stations' inspections reached the plant's database.
struct PlantDelivery {
  std::size_t stored = 0;   // in the stations' histories
  std::size_t rows = 0;     // in the plant's
  std::size_t missing = 0;  // stored at a station, no row in the plant's
  std::size_t twice = 0;    // inspections with more than one row
  std::size_t unknown = 0;  // rows of no inspection a station stored
  std::size_t waiting = 0;  // still in a station's outbox
  std::size_t historical = 0;  // rows that came marked historical
  bool exactly_once() const { return missing == 0 && twice == 0 && unknown == 0 && rows == stored; }
};

PlantDelivery delivery_of(std::span<const std::unique_ptr<PlantStation>> stations, PgPlantStore& plant);

}  // namespace pelm::testing
