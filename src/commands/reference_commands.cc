// pelm reference create | list | show | export | import
#include <memory>

#include "common/error.h"
#include "commands/frame_commands.h"
#include "commands/station_command_support.h"
#include "commands/station_commands.h"
#include "inspect/compare.h"
#include "services/file_system.h"
#include "services/wall_clock.h"
#include "station/figure_text.h"
#include "station/figures.h"
#include "station/reference_json.h"
#include "storage/frame_file.h"
#include "storage/recording.h"

namespace pelm {
namespace {

using station::Limits;
using station::Reference;

// The error texts below spell these two limits out as 10000 and 100000, so a changed limit needs
// its text changed with it.
constexpr int kMostScans = 10000;
constexpr long kMostRecordedParts = 100000;

// Lays the options that were given over a starting set and leaves the rest as it was. The starting
// set is a copy, so the stored reference it may come from is not altered.
Limits limits_from(const LimitOptions& given, Limits limits) {
  if (given.tolerance_percent) limits.area_tolerance_percent = *given.tolerance_percent;
  if (given.spreads) limits.spreads = *given.spreads;
  if (given.max_outside) limits.max_outside = *given.max_outside;
  if (given.spread_floor) limits.spread_floor = *given.spread_floor;
  if (given.angle_limit_degrees) limits.angle_limit_degrees = *given.angle_limit_degrees;
  if (given.offset_limit_inches) limits.offset_limit_inches = *given.offset_limit_inches;
  // Checked after the merge, so that limits taken over from an older version are tested together
  // with the new ones.
  station::check_limits(limits);
  return limits;
}

// Any contact area above zero counts, however small.
bool shows_contact(const RawFrame& frame) { return station::measure(frame).contact_area > 0.0F; }

// A good part must show one: an empty pad is a mistake, not a part.
RawFrame good_part(const RawFrame& frame, const std::string& source) {
  // The frame is handed back unchanged, so the test can stand inside a push_back. The source, a
  // file name or "scan 3", tells the user which part was at fault.
  if (!shows_contact(frame)) {
    throw Error(kIllegalFunctionCall, ErrorDetail{"no part in", source, ErrorDetail::Subject::kFile,
                                                  "the frame shows no contact at all", "Put a good part on the pad"});
  }
  return frame;
}

// Reads the recording to its end and keeps each frame that shows contact, so a part left on the
// pad for several frames counts once for each of them.
std::vector<RawFrame> recorded_parts(const std::string& file, StationServices& services) {
  RecordingReader reader(services.files, file);
  std::vector<RawFrame> parts;
  while (const std::optional<RecordedFrame> frame = reader.next()) {
    if (!shows_contact(frame->values)) continue;  // the pad between two parts
    // Tested before the push, so exactly 100000 frames are accepted and the next one with contact
    // raises. Frames of the bare pad do not count.
    if (static_cast<long>(parts.size()) == kMostRecordedParts) {
      throw UsageProblem(file + " holds more than 100000 frames of parts");
    }
    parts.push_back(frame->values);
  }
  // An empty list would mean "no parts given" to next_version and make a version with new limits
  // only, so a recording without a part has to fail here.
  if (parts.empty()) throw Error(kIllegalFunctionCall, naming(file, "no frame of the recording shows a part"));
  return parts;
}

std::vector<RawFrame> parts_of(const ReferenceCreateOptions& options, StationServices& services) {
  // Counts the kinds of source, not the parts: three FILEs are one source. None at all is allowed,
  // and the empty list that results asks next_version for a change of limits. --scan 0 counts as
  // given, so it reaches the range test instead of passing as no source.
  const int sources = (!options.files.empty() ? 1 : 0) + (options.scans ? 1 : 0) + (!options.recording.empty() ? 1 : 0);
  if (sources > 1) throw UsageProblem("give the good parts as FILEs, --scan N or --recording FILE, one of them");
  std::vector<RawFrame> parts;
  for (const std::string& file : options.files) parts.push_back(good_part(frame_from(file, services), file));
  if (options.scans) {
    if (*options.scans < 1 || *options.scans > kMostScans) throw UsageProblem("--scan takes 1 to 10000 parts");
    for (int scan = 1; scan <= *options.scans; ++scan) {
      // An empty pad at any scan throws and drops the parts scanned so far; nothing has been
      // stored at this point.
      parts.push_back(good_part(services.scan(), "scan " + std::to_string(scan)));
      // The progress function may be unset. It is called after the part has been accepted, so the
      // count shown is of good parts.
      if (services.text.progress) {
        services.text.progress("pelm reference: part " + std::to_string(scan) + " of " + std::to_string(*options.scans) +
                               " scanned");
      }
    }
  }
  // Overwriting parts loses nothing: with a single source allowed, the list is still empty here.
  if (!options.recording.empty()) parts = recorded_parts(options.recording, services);
  return parts;
}

// Three cases. Without parts, the newest version is repeated with the given limits; with --add,
// the parts also join those it already has; otherwise a reference is built from the new parts
// alone, and only the limits carry over. The result is not stored here.
Reference next_version(const ReferenceCreateOptions& options, const std::vector<RawFrame>& parts,
                       StationServices& services) {
  const LocalTime now = services.clock.local_now();
  // Version 0 in the key asks for the newest version under that name. An empty result means the
  // name is new.
  const std::optional<Reference> newest = services.history.reference({options.name, 0});
  if (options.add || parts.empty()) {
    if (!newest) {
      throw UsageProblem(parts.empty() ? "give the good parts: there is no reference '" + options.name + "' yet"
                                       : "--add needs a reference '" + options.name + "' to add to");
    }
    // Limits not given on the line keep the newest version's values: if it allows 5 % and only
    // --spreads is given, the tolerance stays at 5 %.
    Reference next = station::with_limits(*newest, limits_from(options.limits, newest->limits), now);
    return parts.empty() ? next : station::with_parts(next, parts, now);
  }
  // Replacing the parts does not reset the limits to the defaults; those serve only a name that
  // has no version yet.
  const Limits defaults = newest ? newest->limits : Limits{};
  return station::build_reference(options.name, parts, limits_from(options.limits, defaults), now);
}

// One line for a reference, used both for the list and for the answer to create, so a change here
// shows in both.
std::string summary_line(const Reference& r) {
  return printable(station::key_text(r.key())) + "  " + timestamp_text(r.created) + "  " + std::to_string(r.part_count) +
         " parts  area " + station::fixed_text(r.area.mean, 3) + " sq in  tolerance " +
         station::short_text(r.limits.area_tolerance_percent, 2) + " %  pelm " + printable(r.software_version);
}

std::vector<std::string> detail_lines(const Reference& r) {
  using station::fixed_text;
  using station::short_text;
  const Limits& l = r.limits;
  std::vector<std::string> lines = {
      "reference " + printable(station::key_text(r.key())),
      "created " + timestamp_text(r.created) + " by pelm " + printable(r.software_version) + " from " +
          std::to_string(r.part_count) + " good parts",
      "contact area " + fixed_text(r.area.mean, 4) + " sq in, spread " + fixed_text(r.area.spread, 4) + ", tolerance " +
          short_text(l.area_tolerance_percent, 2) + " %",
      "edge angle " + fixed_text(r.angle.mean, 2) + "\u00b0, spread " + fixed_text(r.angle.spread, 2) + ", limit \u00b1" +
          short_text(l.angle_limit_degrees, 3) + "\u00b0",
      "centre offset " + fixed_text(r.offset.mean, 4) + " in, spread " + fixed_text(r.offset.spread, 4) +
          ", limit \u00b1" + short_text(l.offset_limit_inches, 3) + " in",
      "elements: at most " + std::to_string(l.max_outside) + " outside " + short_text(l.spreads, 2) +
          " spreads, no spread taken as less than " + short_text(l.spread_floor, 2),
      "element means (spreads), row by row:",
  };
  for (int row = 0; row < Frame::kDataRows; ++row) {
    std::string line;
    for (int col = 0; col < Frame::kDataCols; ++col) {
      // The elements lie row after row in one array, so element (2, 3), counted from 0, is at 2 *
      // kDataCols + 3.
      const station::MeanSpread& e = r.elements[static_cast<std::size_t>(row * Frame::kDataCols + col)];
      std::string cell = fixed_text(e.mean, 1) + "(" + fixed_text(e.spread, 1) + ")";
      // Cells are set to the right in 11 places: "12.3(0.4)" has 9 characters and gets 2 spaces. A
      // cell of 11 or more still gets one, which keeps neighbours apart and the unsigned
      // subtraction from going below zero.
      line += std::string(cell.size() < 11 ? 11 - cell.size() : 1, ' ') + cell;
    }
    lines.push_back(line);
  }
  return lines;
}

void print_lines(const std::vector<std::string>& lines, StationServices& services) {
  for (const std::string& line : lines) services.text.out(line + "\n");
}

// Joins the file's lines into one text, with a newline after each, the last one included.
std::string whole_file(const std::string& path, StationServices& services) {
  const std::unique_ptr<InputFile> file = services.files.open_for_reading(path);
  std::string text;
  std::string piece;
  while (!file->at_end()) {
    bool ended = false;
    while (!ended) {
      // A long line arrives in pieces of up to 4096, and read_piece tells when the line is
      // complete.
      ended = file->read_piece(piece, 4096);
      text += piece;
      // Tested after each piece and not at the end, so an enormous file, even one without line
      // breaks, is given up soon after the limit instead of being read into memory whole.
      if (text.size() > station::kLongestReferenceJson) throw UsageProblem(path + " is too long for a reference");
    }
    text += '\n';
  }
  return text;
}

// Two references alike but for when and by what they were made.
bool same_figures(Reference a, const Reference& b) {
  // Works on a copy of a, in which the fields that may differ are made equal; the comparison then
  // covers the rest of the reference. A new field that should not count has to be levelled here
  // too.
  a.version = b.version;
  a.created = b.created;
  a.software_version = b.software_version;
  return a == b;
}

}  // namespace

int run_reference_create(const ReferenceCreateOptions& options, StationServices& services) {
  return guarded("reference", services.text, [&] {
    // The name is tested before the parts are gathered, so a mistyped one does not cost a round of
    // scans.
    if (!station::is_reference_name(options.name)) {
      throw UsageProblem("'" + options.name + "' is no reference name: use 1 to 64 letters, digits, '-', '_' or '.'");
    }
    const std::vector<RawFrame> parts = parts_of(options, services);
    // The summary is made from what the history returns, not from what was handed to it, so the
    // key shown is the one under which the reference is stored.
    const Reference stored = services.history.add_reference(next_version(options, parts, services));
    services.text.out("made " + summary_line(stored) + "\n");
    return kStatusDone;
  });
}

int run_reference_list(StationServices& services) {
  return guarded("reference", services.text, [&] {
    const std::vector<Reference> all = services.history.references();
    for (const Reference& r : all) services.text.out(summary_line(r) + "\n");
    // Goes to the error stream, so standard output stays empty for a program that reads the list.
    // An empty history still ends as done.
    if (all.empty()) services.text.err("pelm reference: the history holds no reference yet\n");
    return kStatusDone;
  });
}

int run_reference_show(const std::string& key, bool json, StationServices& services) {
  return guarded("reference", services.text, [&] {
    const Reference reference = stored_reference(key, services);
    // The JSON is the same text that export writes; the other form is for reading and rounds its
    // figures.
    if (json) {
      services.text.out(station::reference_json(reference) + "\n");
    } else {
      print_lines(detail_lines(reference), services);
    }
    return kStatusDone;
  });
}

int run_reference_export(const std::string& key, const std::string& output, StationServices& services) {
  return guarded("reference", services.text, [&] {
    if (output.empty()) throw UsageProblem("export needs -o FILE");
    const Reference reference = stored_reference(key, services);
    const std::string text = station::reference_json(reference);
    // With "-" the JSON is all that goes out; the confirmation below is left out.
    if (output == "-") {
      services.text.out(text + "\n");
      return kStatusDone;
    }
    try {
      const std::unique_ptr<OutputFile> file = services.files.create_replacing(output);
      file->write_lines(text);
      // Commit comes last and is not reached when writing throws, so a text written in part is not
      // committed.
      file->commit();
    } catch (const Error& e) {
      throw Error(e.code(), naming(output, e.what()));
    }
    // On the error stream, as a remark about the work and not its result.
    services.text.err("pelm reference: " + station::key_text(reference.key()) + " written to " + printable(output) + "\n");
    return kStatusDone;
  });
}

int run_reference_import(const std::string& file, StationServices& services) {
  return guarded("reference", services.text, [&] {
    Reference reference;
    // Only ReferenceError is caught here, to put the file's name in front of what the parser says.
    // Other errors, such as a file that is too long, already carry their text and pass on to
    // guarded.
    try {
      reference = station::reference_from_json(whole_file(file, services));
    } catch (const station::ReferenceError& e) {
      throw Error(kIllegalFunctionCall, naming(file, e.what()));
    }
    // Looks through the stored versions, not just the newest, so importing the same file twice
    // adds nothing. Version, time and software are ignored in the comparison, since they may
    // differ for the same figures.
    for (const Reference& stored : services.history.references()) {
      if (stored.name == reference.name && same_figures(stored, reference)) {
        services.text.out("already there as " + station::key_text(stored.key()) + "\n");
        return kStatusDone;
      }
    }
    // The number in the file is not necessarily the one the history gives, so both are shown: a
    // file exported as bracket@4 may be stored as bracket@1.
    const int exported_as = reference.version;
    const Reference stored = services.history.add_reference(reference);
    services.text.out("imported " + station::key_text(stored.key()) + " (exported as " + reference.name + "@" +
                      std::to_string(exported_as) + ")\n");
    return kStatusDone;
  });
}

}  // namespace pelm
