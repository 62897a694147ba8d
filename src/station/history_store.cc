/*
 * Parses a key, asks the store for that reference and turns an empty answer into a file-not-found
 * error, which shows the key written out from its parsed form and not as it was typed.
 */
#include "station/history_store.h"

#include "common/error.h"

namespace pelm::station {

Reference stored_reference(HistoryStore& store, const std::string& key_text) {
  const ReferenceKey key = parse_reference_key(key_text);
  std::optional<Reference> found = store.reference(key);
  if (!found) {
    throw Error(kFileNotFound, ErrorDetail{"no reference", station::key_text(key), ErrorDetail::Subject::kNone,
                                           "the history has none of that name and version",
                                           "pelm reference list shows those there are"});
  }
  return *found;
}

}  // namespace pelm::station
