/*
 * Runs the inspection of a part: the frame is judged against the station's reference, the outcome
 * becomes a record, and the record goes to the store and then into the station's counters and
 * recent list. Force figures join the record once a calibration has been given.
 */
#include "station/station.h"

#include <utility>

#include "calibration/calibration_file.h"
#include "calibration/force_figures.h"

namespace pelm::station {

// Fills in what follows from the decision, the reference and the frame; inspect() adds the uid,
// time, station, part and force.
Inspection inspection_of(const Decision& decision, const Reference& reference, const RawFrame& frame) {
  Inspection inspection;
  inspection.reference = reference.key();
  inspection.software_version = PELM_VERSION;
  inspection.verdict = decision.verdict;
  inspection.reasons = decision.reasons;
  inspection.figures = decision.figures;
  inspection.outside_elements = decision.outside_count;
  inspection.frame = frame;
  return inspection;
}

PartForce part_force(const PressureMap& map, const std::string& calibration_id, const RawFrame& frame) {
  const ForceFigures figures = force_figures(map.apply(frame));
  PartForce force;
  force.total_force_n = figures.total_force_n;
  force.peak_kpa = figures.peak_kpa;
  // Without a centre, the row and column keep the defaults of PartForce.
  if (figures.centre) {
    force.centre_row = figures.centre->row;
    force.centre_col = figures.centre->col;
  }
  force.calibration = calibration_id;
  return force;
}

// The map is large (a table of every count for every element): kept once,
// off the station's own size.
struct Station::Force {
  PressureMap map;
  std::string id;
};

Station::Station(HistoryStore& store, WallClock& clock, UidMaker& uids, Reference reference, std::string station_name)
    : store_(store), clock_(clock), uids_(uids), reference_(std::move(reference)), name_(std::move(station_name)) {}
// Defined here, where Force is a complete type, as deleting it through a unique_ptr requires.
Station::~Station() = default;
Station::Station(Station&&) noexcept = default;

void Station::measure_force_with(const Calibration& calibration) {
  force_ = std::make_unique<Force>(Force{PressureMap(calibration), calibration_id(calibration)});
}

StationResult Station::inspect(const RawFrame& frame, const std::string& part_id) {
  StationResult result{{}, decide(reference_, frame)};
  Inspection inspection = inspection_of(result.decision, reference_, frame);
  inspection.uid = uids_.next();
  inspection.time = clock_.local_now();
  inspection.station = name_;
  inspection.part_id = part_id;
  if (force_) inspection.force = part_force(force_->map, force_->id, frame);
  // Stored before anything is counted, so if the store throws, the counters and the recent list
  // stay as they were. From here on the record is the one the store returned.
  result.inspection = store_.add_inspection(inspection);
  ++counters_.parts;
  if (result.inspection.verdict == Verdict::kPass) ++counters_.passes;
  recent_.push_front(result.inspection);
  // The newest is at the front, so the oldest drops off the back.
  if (recent_.size() > kRecentKept) recent_.pop_back();
  return result;
}

}  // namespace pelm::station
