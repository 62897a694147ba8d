/*
 * Offers the plant's stored inspections as a station history that can only be listed. Listing is
 * handed straight on to the plant's inspections with the caller's filter; looking for references
 * finds none, and whatever would store, look up a single inspection or work out stats ends in an
 * Error that names this history.
 */
#include "plant/plant_history.h"

#include <utility>

#include "common/error.h"

namespace pelm::plant {

PlantHistory::PlantHistory(PlantInspections& inspections, std::string name)
    : inspections_(inspections), name_(std::move(name)) {}

// Has to throw on every path: callers that owe a result have no return statement after it.
void PlantHistory::refuse(const std::string& what) const {
  throw Error(kIllegalFunctionCall, ErrorDetail{"cannot " + what + " in the plant's history", name_,
                                                ErrorDetail::Subject::kNone,
                                                "it keeps the stations' inspections as they came, to be listed", {}});
}

station::Reference PlantHistory::add_reference(const station::Reference&) { refuse("store a reference"); }
// Answers empty instead of refusing, so a caller that looks for a reference while listing simply
// finds none.
std::optional<station::Reference> PlantHistory::reference(const station::ReferenceKey&) { return std::nullopt; }
std::vector<station::Reference> PlantHistory::references() { return {}; }
station::Inspection PlantHistory::add_inspection(const station::Inspection&) { refuse("store an inspection"); }
std::optional<station::Inspection> PlantHistory::inspection(std::int64_t) { refuse("look up one inspection"); }
std::optional<station::Inspection> PlantHistory::inspection_by_uid(const std::string&) {
  refuse("look up one inspection");
}

void PlantHistory::for_each_inspection(const station::HistoryFilter& filter,
                                       FunctionRef<void(const station::Inspection&)> take) {
  inspections_.for_each_inspection(filter, take);
}

std::vector<station::VersionStats> PlantHistory::stats(const station::HistoryFilter&) {
  refuse("work out stats against references");
}

}  // namespace pelm::plant
