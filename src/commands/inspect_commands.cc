// pelm inspect, pelm replay-inspection
#include <cctype>

#include "common/error.h"
#include "commands/frame_commands.h"
#include "commands/station_command_support.h"
#include "commands/station_commands.h"
#include "station/decision.h"
#include "station/station.h"
#include "station_screen/part_ids.h"

namespace pelm {
namespace {

// Returned by a command that ran to its end with a verdict against the part. Trouble on the way is
// thrown inside the guarded lambdas instead.
constexpr int kStatusFail = 1;

// The cast to unsigned char is needed because std::toupper is undefined for a negative char other
// than EOF.
std::string upper(std::string_view word) {
  std::string text(word);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A uid is tried first; other text must be a decimal number from 1 up. "42" goes 4, then 42. A
// sign, a space or a letter raises UsageProblem, while a well-formed id that the history lacks
// comes back as an empty optional.
std::optional<station::Inspection> stored_inspection(const std::string& id, StationServices& services) {
  if (station::is_uid(id)) return services.history.inspection_by_uid(id);
  std::int64_t number = 0;
  for (const char c : id) {
    // The bound is checked before the multiplication, so number is at most 10^15 here and at most
    // 10^16 + 9 after the step, which an int64 holds.
    if (c < '0' || c > '9' || number > 1'000'000'000'000'000) throw UsageProblem("'" + id + "' is no inspection: give its number or its uid");
    number = number * 10 + (c - '0');
  }
  // Empty text passes through the loop untouched, so it is refused here, as "0" is.
  if (id.empty() || number < 1) throw UsageProblem("'" + id + "' is no inspection: give its number or its uid");
  return services.history.inspection(number);
}

void print_inspection(const station::StationResult& result, const station::Reference& reference, bool json,
                      const CommandText& text) {
  const station::Inspection& i = result.inspection;
  if (json) {
    text.out(inspection_json(i) + "\n");
    return;
  }
  const std::string headline = upper(station::verdict_word(i.verdict)) + "  part " + printable(i.part_id) + "  " +
                               station::key_text(i.reference) + "  inspection " + std::to_string(i.id);
  std::string outcome;
  for (const std::string& line : outcome_lines(headline, result.decision, reference)) outcome += line + "\n";
  if (i.force) outcome += force_line(*i.force) + "\n";
  text.out(outcome);  // in one piece, so that the parts of a run never mix
}

}  // namespace

int run_inspect(const InspectOptions& options, StationServices& services, const std::function<void()>& stored) {
  return guarded("inspect", services.text, [&] {
    // An empty part id is allowed and skips the label check.
    if (!options.part_id.empty()) check_label(options.part_id, "a part id");
    check_label(services.station_name, "a station name");
    const station::Reference reference = stored_reference(options.reference, services);
    station::Station station(services.history, services.clock, services.uids, reference, services.station_name);
    // Set before the loop, so that the force is measured from the first inspection on.
    if (options.calibration) station.measure_force_with(*options.calibration);
    std::string part_id = options.part_id;
    for (int n = 0; n < options.count; ++n) {
      const RawFrame frame = frame_from(options.file, services);
      const station::StationResult result = station.inspect(frame, part_id);  // stored before it is told
      // An empty std::function throws when called, hence the test. The callback runs after the
      // inspection and before its result is printed.
      if (stored) stored();
      print_inspection(result, reference, options.json, services.text);
      part_id = next_part_id(part_id);
    }
    // One fail among the parts decides the status of the whole run: nine passes and one fail give
    // kStatusFail.
    return station.counters().fails() == 0 ? kStatusDone : kStatusFail;
  });
}

int run_replay_inspection(const ReplayOptions& options, StationServices& services) {
  return guarded("replay-inspection", services.text, [&] {
    const std::optional<station::Inspection> stored = stored_inspection(options.inspection, services);
    if (!stored) {
      throw Error(kFileNotFound, ErrorDetail{"no inspection", printable(options.inspection), ErrorDetail::Subject::kNone,
                                             "the history has none of that number or uid", {}});
    }
    const station::Reference reference = stored_reference(options.reference, services);
    // The stored frame is judged afresh against the reference chosen now, which may differ from
    // the one it was first judged by. The result is only printed.
    const station::Decision decision = station::decide(reference, stored->frame);
    station::Inspection replayed = station::inspection_of(decision, reference, stored->frame);
    // The identity comes from the stored record and the verdict from the new decision, so the JSON
    // names the old inspection with its replayed outcome.
    replayed.id = stored->id;
    replayed.uid = stored->uid;
    replayed.time = stored->time;
    replayed.station = stored->station;
    replayed.part_id = stored->part_id;
    if (options.json) {
      services.text.out(inspection_json(replayed) + "\n");
    } else {
      const std::string headline = upper(station::verdict_word(decision.verdict)) + "  part " +
                                   printable(stored->part_id) + "  " + station::key_text(reference.key()) +
                                   "  replay of inspection " + std::to_string(stored->id) + " (" +
                                   std::string(station::verdict_word(stored->verdict)) + " against " +
                                   printable(station::key_text(stored->reference)) + ")";
      for (const std::string& line : outcome_lines(headline, decision, reference)) services.text.out(line + "\n");
    }
    // Only the new verdict counts: a stored fail that passes now ends with kStatusDone.
    return decision.verdict == station::Verdict::kPass ? kStatusDone : kStatusFail;
  });
}

}  // namespace pelm
