#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "calibration/calibration.h"
#include "common/raw_frame.h"
#include "services/wall_clock.h"
#include "station/decision.h"
#include "station/history_store.h"
#include "station/inspection.h"
#include "station/reference.h"
#include "station/uid.h"

namespace pelm::station {

// What a run of the station has decided so far.
struct Counters {
  long parts = 0;
  long passes = 0;
  long fails() const { return parts - passes; }
  // Passes per part, 0 before the first.
  double yield() const { return parts > 0 ? static_cast<double>(passes) / static_cast<double>(parts) : 0.0; }
};

// One part through the station: the inspection as stored, and the decision
// behind it with the elements outside their spread, for a screen to mark.
struct StationResult {
  Inspection inspection;
  Decision decision;
};

// An inspection station: decides each part it is given against one
// reference and stores it in the history before handing the verdict back,
// so a verdict that is shown is on disk. Keeps the run's counters and its
// last verdicts for a screen.
class Station {
 public:
  static constexpr std::size_t kRecentKept = 10;

  Station(HistoryStore& store, WallClock& clock, UidMaker& uids, Reference reference, std::string station_name);
  ~Station();
  Station(Station&&) noexcept;

  // From now on each part's force figures are worked out and kept with it.
  void measure_force_with(const Calibration& calibration);

  // Raises pelm::Error when the history cannot store it: then nothing is
  // counted and no verdict exists.
  StationResult inspect(const RawFrame& frame, const std::string& part_id = "");

  const Reference& reference() const { return reference_; }
  const std::string& name() const { return name_; }
  const Counters& counters() const { return counters_; }
  // Newest first.
  const std::deque<Inspection>& recent() const { return recent_; }

 private:
  HistoryStore& store_;
  WallClock& clock_;
  UidMaker& uids_;
  Reference reference_;
  std::string name_;
  Counters counters_;
  std::deque<Inspection> recent_;
  struct Force;
  std::unique_ptr<Force> force_;  // none without a calibration
};

// A part's figures under a calibration, named by its id.
PartForce part_force(const PressureMap& map, const std::string& calibration_id, const RawFrame& frame);

// The inspection record of a decision, not yet stored.
Inspection inspection_of(const Decision& decision, const Reference& reference, const RawFrame& frame);

}  // namespace pelm::station
