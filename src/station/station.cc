#include "station/station.h"

#include <utility>

namespace pelm::station {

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

Station::Station(HistoryStore& store, WallClock& clock, UidMaker& uids, Reference reference, std::string station_name)
    : store_(store), clock_(clock), uids_(uids), reference_(std::move(reference)), name_(std::move(station_name)) {}

StationResult Station::inspect(const RawFrame& frame, const std::string& part_id) {
  StationResult result{{}, decide(reference_, frame)};
  Inspection inspection = inspection_of(result.decision, reference_, frame);
  inspection.uid = uids_.next();
  inspection.time = clock_.local_now();
  inspection.station = name_;
  inspection.part_id = part_id;
  result.inspection = store_.add_inspection(inspection);
  ++counters_.parts;
  if (result.inspection.verdict == Verdict::kPass) ++counters_.passes;
  recent_.push_front(result.inspection);
  if (recent_.size() > kRecentKept) recent_.pop_back();
  return result;
}

}  // namespace pelm::station
