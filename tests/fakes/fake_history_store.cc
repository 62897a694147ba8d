/*
 * Holds references and inspections in vectors, in the order they were added, and answers queries
 * by scanning them. An inspection is accepted only if its reference can be found, so references go
 * in first. Listing and statistics pass through the same filter, and a set failure strikes the
 * next addition that gets as far as storing.
 */
#include "fakes/fake_history_store.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/error.h"

namespace pelm::testing {

using station::HistoryFilter;
using station::Inspection;
using station::Reference;
using station::ReferenceKey;

namespace {

// A filter field that is not set lets everything through. The time range includes its start and
// excludes its end: from 1000 to 2000 takes 1000 and 1999 but not 2000. The reference is matched
// by name alone, whatever its version.
bool taken(const HistoryFilter& filter, const Inspection& inspection) {
  const std::int64_t at = inspection.time.utc.time_since_epoch().count();
  if (filter.since_utc_ms && at < *filter.since_utc_ms) return false;
  if (filter.until_utc_ms && at >= *filter.until_utc_ms) return false;
  if (filter.reference && inspection.reference.name != *filter.reference) return false;
  if (filter.verdict && inspection.verdict != *filter.verdict) return false;
  return true;
}

}  // namespace

void FakeHistoryStore::maybe_fail() {
  if (!fail_next) return;
  // Cleared before the throw, so a retry of the same addition succeeds.
  fail_next = false;
  throw Error(kDiskFull, "cannot store in the fake history: disk full");
}

Reference FakeHistoryStore::add_reference(const Reference& reference) {
  maybe_fail();
  Reference stored = reference;
  // The caller's version is ignored: a new name gets 1, a known one gets its highest version plus
  // 1.
  stored.version = 1;
  for (const Reference& r : stored_references) {
    if (r.name == reference.name) stored.version = std::max(stored.version, r.version + 1);
  }
  stored_references.push_back(stored);
  return stored;
}

std::optional<Reference> FakeHistoryStore::reference(const ReferenceKey& key) {
  std::optional<Reference> found;
  for (const Reference& r : stored_references) {
    if (r.name != key.name) continue;
    // Version 0 asks for the newest: the search goes on through all entries and keeps the highest
    // version seen.
    if (key.version == r.version || (key.version == 0 && (!found || r.version > found->version))) found = r;
  }
  return found;
}

std::vector<Reference> FakeHistoryStore::references() {
  std::vector<Reference> all = stored_references;
  std::sort(all.begin(), all.end(), [](const Reference& a, const Reference& b) {
    return a.name != b.name ? a.name < b.name : a.version < b.version;
  });
  return all;
}

Inspection FakeHistoryStore::add_inspection(const Inspection& inspection) {
  // Comes before the other checks, so sending the same uid again returns the stored inspection,
  // uses up no part number and leaves a pending failure set.
  if (std::optional<Inspection> stored = inspection_by_uid(inspection.uid)) return *stored;
  if (!reference(inspection.reference)) throw Error(kPathFileAccessError, "the fake history has no such reference");
  maybe_fail();
  Inspection stored = inspection;
  if (stored.part_id.empty()) {
    // Each station counts for itself, from 1, and only inspections without a part id take a
    // number: station "A" gives "A-1", then "A-2".
    auto entry = std::find_if(part_numbers_.begin(), part_numbers_.end(),
                              [&](const auto& e) { return e.first == stored.station; });
    if (entry == part_numbers_.end()) entry = part_numbers_.insert(part_numbers_.end(), {stored.station, 0});
    stored.part_id = stored.station + "-" + std::to_string(++entry->second);
  }
  // The id is the position in the vector plus 1, which inspection() relies on when it looks up
  // index id - 1.
  stored.id = static_cast<std::int64_t>(stored_inspections.size()) + 1;
  stored_inspections.push_back(stored);
  return stored;
}

std::optional<Inspection> FakeHistoryStore::inspection(std::int64_t id) {
  if (id < 1 || id > static_cast<std::int64_t>(stored_inspections.size())) return std::nullopt;
  return stored_inspections[static_cast<std::size_t>(id - 1)];
}

std::optional<Inspection> FakeHistoryStore::inspection_by_uid(const std::string& uid) {
  for (const Inspection& i : stored_inspections) {
    if (i.uid == uid) return i;
  }
  return std::nullopt;
}

void FakeHistoryStore::for_each_inspection(const HistoryFilter& filter, FunctionRef<void(const Inspection&)> take) {
  std::vector<const Inspection*> found;
  for (const Inspection& i : stored_inspections) {
    if (taken(filter, i)) found.push_back(&i);
  }
  // Stable, so inspections with equal times keep the order they were stored in. The pointers lead
  // into `stored_inspections`, so `take` must not add inspections while the loop runs.
  std::stable_sort(found.begin(), found.end(), [](const Inspection* a, const Inspection* b) { return a->time.utc < b->time.utc; });
  for (const Inspection* i : found) take(*i);
}

std::vector<station::VersionStats> FakeHistoryStore::stats(const HistoryFilter& filter) {
  std::map<std::pair<std::string, int>, std::vector<const Inspection*>> groups;
  for (const Inspection& i : stored_inspections) {
    if (taken(filter, i)) groups[{i.reference.name, i.reference.version}].push_back(&i);
  }
  std::vector<station::VersionStats> all;
  // The map's key order gives results by name, then version. A group exists only once an
  // inspection was put in it, so the division by its count is never by zero.
  for (const auto& [key, members] : groups) {
    station::VersionStats stats;
    stats.reference = {key.first, key.second};
    stats.count = static_cast<std::int64_t>(members.size());
    double sum = 0.0;
    for (const Inspection* i : members) {
      if (i->verdict == station::Verdict::kPass) ++stats.passes;
      sum += i->figures.contact_area;
    }
    const double mean = sum / static_cast<double>(stats.count);
    double squares = 0.0;
    for (const Inspection* i : members) squares += (i->figures.contact_area - mean) * (i->figures.contact_area - mean);
    // The spread is the sample standard deviation, divided by n - 1: areas 2 and 4 have mean 3 and
    // squares 2, giving about 1.41. A single inspection gets 0.
    stats.area = {mean, stats.count > 1 ? std::sqrt(squares / static_cast<double>(stats.count - 1)) : 0.0};
    all.push_back(stats);
  }
  return all;
}

}  // namespace pelm::testing
