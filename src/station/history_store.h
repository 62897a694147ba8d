#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/function_ref.h"
#include "station/inspection.h"
#include "station/reference.h"

namespace pelm::station {

// Which inspections a query takes; every field left empty takes all.
struct HistoryFilter {
  std::optional<std::int64_t> since_utc_ms;  // from this moment on
  std::optional<std::int64_t> until_utc_ms;  // before this moment
  std::optional<std::string> reference;      // a reference's name, any version
  std::optional<Verdict> verdict;
  bool operator==(const HistoryFilter&) const = default;
};

// The inspections of one reference version that a filter took.
struct VersionStats {
  ReferenceKey reference;
  std::int64_t count = 0;
  std::int64_t passes = 0;
  MeanSpread area;  // of the parts inspected, square inches
  bool operator==(const VersionStats&) const = default;
};

// Where references and inspections are kept. Every failure raises
// pelm::Error with a message that names the store.
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  // Stores `reference` as the next version of its name and returns it with
  // that version. What is stored never changes.
  virtual Reference add_reference(const Reference& reference) = 0;
  // The version asked for, the newest for version 0; none when there is none.
  virtual std::optional<Reference> reference(const ReferenceKey& key) = 0;
  // Every version of every reference, by name, then version.
  virtual std::vector<Reference> references() = 0;

  // Stores the inspection durably before it returns, and returns it as
  // stored: its id, and its part id when it came without one (the station's
  // name and its next number). An inspection whose uid is stored already is
  // not stored again; the one stored is returned.
  virtual Inspection add_inspection(const Inspection& inspection) = 0;
  virtual std::optional<Inspection> inspection(std::int64_t id) = 0;
  virtual std::optional<Inspection> inspection_by_uid(const std::string& uid) = 0;
  // The inspections the filter takes, oldest first, handed over one at a
  // time, so that a long history is never held whole.
  virtual void for_each_inspection(const HistoryFilter& filter, FunctionRef<void(const Inspection&)> take) = 0;
  // Counts, passes and the area's mean and spread per reference version, by
  // name and version.
  virtual std::vector<VersionStats> stats(const HistoryFilter& filter) = 0;
};

// The reference "NAME" (its newest version) or "NAME@VERSION" names in the
// store. Raises ReferenceError for a key that is none, and pelm::Error
// (file not found) naming the key when the store has no such reference.
Reference stored_reference(HistoryStore& store, const std::string& key_text);

}  // namespace pelm::station
