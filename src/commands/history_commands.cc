// pelm history: the list, its stats, its control chart.
#include <cmath>
#include <map>

#include "chart/chart.h"
#include "common/error.h"
#include "commands/frame_commands.h"
#include "json/json_text.h"
#include "commands/station_command_support.h"
#include "commands/station_commands.h"
#include "services/wall_clock.h"
#include "station/capability.h"
#include "station/figure_text.h"
#include "station/moment.h"
#include "storage/recording.h"

namespace pelm {
namespace {

using station::fixed_text;
using station::HistoryFilter;
using station::Inspection;

// An option left empty gives no moment, which is different from a text that does not parse: that
// throws, naming the option. The offset handed to the parser is the local one in force now,
// whatever date the text names.
std::optional<std::int64_t> moment_of(const std::string& text, const char* option, StationServices& services) {
  if (text.empty()) return std::nullopt;
  const std::optional<std::int64_t> moment = station::parse_moment(text, services.clock.local_now().offset);
  if (!moment) {
    throw UsageProblem(std::string(option) + " needs a date or a time, as 2026-12-22 or 2026-12-22T14:03, not '" + text + "'");
  }
  return moment;
}

// Each option left empty leaves its field of the filter unset. The rest are checked here, so a bad
// value is refused before the history is read.
HistoryFilter filter_of(const HistoryOptions& options, StationServices& services) {
  HistoryFilter filter;
  filter.since_utc_ms = moment_of(options.since, "--since", services);
  filter.until_utc_ms = moment_of(options.until, "--until", services);
  if (!options.reference.empty()) {
    if (!station::is_reference_name(options.reference)) throw UsageProblem("'" + options.reference + "' is no reference name");
    filter.reference = options.reference;
  }
  if (options.verdict == "pass") filter.verdict = station::Verdict::kPass;
  if (options.verdict == "fail") filter.verdict = station::Verdict::kFail;
  // Catches a word that neither comparison above accepted. They are exact, so "Pass" is refused as
  // well.
  if (!options.verdict.empty() && !filter.verdict) throw UsageProblem("--verdict is pass or fail");
  return filter;
}

std::string joined_reasons(const Inspection& i) {
  std::string text;
  for (const std::string& reason : i.reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a "b", c becomes "a ""b"", c". Other text is returned as it is.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string text_row(const Inspection& i) {
  std::string row = std::to_string(i.id) + "  " + timestamp_text(i.time) + "  " + printable(i.station) + "  " +
         printable(i.part_id) + "  " + printable(station::key_text(i.reference)) + "  " +
         std::string(station::verdict_word(i.verdict)) + "  " + fixed_text(i.figures.contact_area, 3) + "  " +
         fixed_text(i.figures.angle_degrees, 1) + "  " + fixed_text(i.figures.offset_inches, 3) + "  " +
         printable(joined_reasons(i));
  // An inspection without reasons would end in the two-space separator. The row starts with the
  // id, so there is at least one character to keep.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The order of the fields must match the header that list writes: fourteen columns up to the
// reasons, then the five calibrated ones. A new column needs its place in both.
std::string csv_row(const Inspection& i) {
  std::vector<std::string> fields = {
      std::to_string(i.id), i.uid, timestamp_text(i.time), i.station, i.part_id, i.reference.name,
      std::to_string(i.reference.version), i.software_version, std::string(station::verdict_word(i.verdict)),
      json_number(i.figures.contact_area), json_number(i.figures.angle_degrees), json_number(i.figures.offset_inches),
      i.outside_elements ? std::to_string(*i.outside_elements) : "", joined_reasons(i)};
  // The calibrated figures come after the columns there always were, so
  // that a reader of those finds each where it was; empty where uncalibrated.
  const auto figure = [](const std::optional<float>& value) { return value ? json_number(*value) : std::string(); };
  const std::optional<station::PartForce>& f = i.force;
  // The total force and the peak are plain numbers, wrapped here so that one helper can print them
  // all. The centre is optional in itself, so its two columns can be empty even when the
  // inspection has a force.
  for (const std::string& extra :
       {figure(f ? std::optional(f->total_force_n) : std::nullopt), figure(f ? std::optional(f->peak_kpa) : std::nullopt),
        figure(f ? f->centre_row : std::nullopt), figure(f ? f->centre_col : std::nullopt),
        f ? f->calibration : std::string()}) {
    fields.push_back(extra);
  }
  std::string line;
  // An empty line stands for "no field yet", which works because the first field, the id, is never
  // empty; later empty fields still get their comma. printable runs before csv_field, so the
  // quoting is decided on the text that is written.
  for (const std::string& field : fields) line += (line.empty() ? "" : ",") + csv_field(printable(field));
  return line;
}

// Writes the heading or the opening bracket, then each inspection as the history hands it over,
// without collecting them first.
void list(const HistoryOptions& options, const HistoryFilter& filter, StationServices& services) {
  const auto& out = services.text.out;
  if (options.csv) {
    out("id,uid,time,station,part_id,reference,reference_version,software_version,verdict,contact_area,"
        "angle_degrees,offset_inches,outside_elements,reasons,total_force_n,peak_kpa,centre_row,centre_col,"
        "calibration\n");
  } else if (options.json) {
    out("[");
  } else {
    out("id  time  station  part  reference  verdict  area_sq_in  angle_deg  offset_in  reasons\n");
  }
  bool first = true;
  services.history.for_each_inspection(filter, [&](const Inspection& i) {
    if (options.csv) {
      out(csv_row(i) + "\n");
    } else if (options.json) {
      // The separator goes before each object, since the callback cannot tell which inspection is
      // the last. No match gives "[]", and one gives the object on a line of its own between the
      // brackets.
      out(std::string(first ? "\n" : ",\n") + inspection_json(i));
    } else {
      out(text_row(i) + "\n");
    }
    first = false;
  });
  if (options.json) out(first ? "]\n" : "\n]\n");
}

// One reference version's figures beside its limits.
struct StatsRow {
  station::VersionStats stats;
  station::AreaLimits limits;
  std::optional<station::Capability> capability;
};

// The pointer to member picks cp or cpk, so both share one rule for a missing capability: null in
// JSON and a dash elsewhere. JSON gets the value narrowed to a float, the other forms get two
// decimals.
std::string optional_number(const std::optional<station::Capability>& c, double station::Capability::*part, bool json) {
  if (!c) return json ? "null" : "-";
  return json ? json_number(static_cast<float>((*c).*part)) : fixed_text((*c).*part, 2);
}

// Loads the references for all rows before writing anything, so an exception on the way leaves no
// half-written table.
void stats(const HistoryOptions& options, const HistoryFilter& filter, StationServices& services) {
  std::vector<StatsRow> rows;
  for (const station::VersionStats& s : services.history.stats(filter)) {
    // The key holds the version too, so each row is set beside the limits of its own version and
    // not those of the newest.
    const station::Reference reference = stored_reference(station::key_text(s.reference), services);
    rows.push_back({s, station::area_limits(reference), station::capability(s, reference)});
  }
  const auto& out = services.text.out;
  if (options.json) {
    std::vector<std::string> objects;
    for (const StatsRow& r : rows) {
      // JSON gives the yield as a fraction while the table and CSV give a percentage: 9 passes of
      // 10 are 0.9 here and 90.0 there. Both divide by the count, so a row needs at least one
      // inspection.
      const double yield = static_cast<double>(r.stats.passes) / static_cast<double>(r.stats.count);
      objects.push_back(JsonObject()
                            .field("reference", json_string(r.stats.reference.name))
                            .field("reference_version", std::to_string(r.stats.reference.version))
                            .field("count", std::to_string(r.stats.count))
                            .field("passes", std::to_string(r.stats.passes))
                            .field("yield", json_number(static_cast<float>(yield)))
                            .field("area_mean", json_number(static_cast<float>(r.stats.area.mean)))
                            .field("area_spread", json_number(static_cast<float>(r.stats.area.spread)))
                            .field("area_lower_limit", json_number(static_cast<float>(r.limits.lower)))
                            .field("area_upper_limit", json_number(static_cast<float>(r.limits.upper)))
                            .field("cp", optional_number(r.capability, &station::Capability::cp, true))
                            .field("cpk", optional_number(r.capability, &station::Capability::cpk, true))
                            .text());
    }
    out(json_array(objects) + "\n");
    return;
  }
  const char* separator = options.csv ? "," : "  ";
  out(options.csv ? "reference,count,passes,yield_percent,area_mean,area_spread,area_lower_limit,area_upper_limit,cp,cpk\n"
                  : "reference  count  passes  yield  area_mean  area_spread  lower_limit  upper_limit  Cp  Cpk\n");
  for (const StatsRow& r : rows) {
    const double yield = 100.0 * static_cast<double>(r.stats.passes) / static_cast<double>(r.stats.count);
    const std::vector<std::string> fields = {
        printable(station::key_text(r.stats.reference)), std::to_string(r.stats.count), std::to_string(r.stats.passes),
        fixed_text(yield, 1) + (options.csv ? "" : " %"), fixed_text(r.stats.area.mean, 4),
        fixed_text(r.stats.area.spread, 4), fixed_text(r.limits.lower, 4), fixed_text(r.limits.upper, 4),
        optional_number(r.capability, &station::Capability::cp, false),
        optional_number(r.capability, &station::Capability::cpk, false)};
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : separator) + field;
    out(line + "\n");
  }
  // Goes to standard error, so that standard output holds the header alone. The JSON form has
  // returned before this point.
  if (rows.empty()) services.text.err("pelm history: no inspection matches\n");
}

// Gathers the points in one pass over the history, then draws them against the limits of one
// stored reference. Each inspection is added twice: to the trace that joins them all, and to the
// passes or the fails for its mark.
void plot(const HistoryOptions& options, const HistoryFilter& filter, StationServices& services) {
  chart::Series passes{"pass", {}, chart::Mark::kDots, chart::kBlue};
  chart::Series fails{"fail", {}, chart::Mark::kCrosses, chart::kRed};
  chart::Series trace{"", {}, chart::Mark::kLine, {0.7, 0.75, 0.85}};
  std::string name;
  int newest_version = 0;
  double index = 0;
  services.history.for_each_inspection(filter, [&](const Inspection& i) {
    // The first inspection sets the name that the others must share. Names alone are compared, so
    // several versions of one reference may appear in one chart.
    if (name.empty()) name = i.reference.name;
    if (i.reference.name != name) {
      throw UsageProblem("the inspections are of more than one reference: choose one with --reference NAME");
    }
    newest_version = std::max(newest_version, i.reference.version);
    // Incremented before use, so the first point stands at 1 and the final value is the number of
    // inspections, used in the title and the closing message.
    const chart::Point point{++index, i.figures.contact_area};
    trace.points.push_back(point);
    (i.verdict == station::Verdict::kPass ? passes : fails).points.push_back(point);
  });
  if (name.empty()) throw UsageProblem("no inspection matches: there is nothing to plot");
  // With versions 2 and 3 among the points, the levels are those of version 3, for the older
  // points too.
  const station::Reference reference = stored_reference(name + "@" + std::to_string(newest_version), services);
  // Mean and spread are those stored with the reference, not worked out from the plotted points,
  // so a drifting run of parts does not move its own limits.
  const double mean = reference.area.mean, spread = reference.area.spread;
  const station::AreaLimits band = station::area_limits(reference);
  chart::Chart control;
  control.title = "Contact area of " + station::key_text(reference.key()) + ", " +
                  std::to_string(static_cast<long>(index)) + " inspections";
  control.x.title = "inspection, in order of time";
  control.y.title = "contact area, sq in";
  control.series = {trace, passes, fails};
  // With a mean of 0.250 and a spread of 0.004 the spread lines lie at 0.262 and 0.238. The
  // tolerance lines come from area_limits and are independent of these.
  control.levels = {{"mean " + fixed_text(mean, 3), mean, chart::kGreen, false},
                    {"+3 spreads", mean + 3 * spread, chart::kRed, true},
                    {"-3 spreads", mean - 3 * spread, chart::kRed, true},
                    {"tolerance", band.upper, chart::kGrey, true},
                    {"tolerance", band.lower, chart::kGrey, true}};
  // The picture is complete in memory before write_file is called, so a failure while drawing
  // leaves the target path untouched.
  const std::vector<std::uint8_t> png = chart::png_of(control);
  services.write_file(options.plot, png);
  services.text.err("pelm history: the chart of " + std::to_string(static_cast<long>(index)) + " inspections is in " +
                    printable(options.plot) + "\n");
}

}  // namespace

// Clashes between options are settled first, then the filter is built, and only then is the
// history read. All of it runs inside the callable given to guarded, so the exceptions thrown by
// the helpers above pass through there.
int run_history(const HistoryOptions& options, StationServices& services) {
  return guarded("history", services.text, [&] {
    if (options.csv && options.json) throw UsageProblem("--csv or --json, not both");
    if (options.stats && !options.plot.empty()) throw UsageProblem("--stats or --plot, not both");
    if (!options.plot.empty() && (options.csv || options.json)) throw UsageProblem("--plot draws a picture: no --csv or --json");
    if (options.plant && (options.stats || !options.plot.empty())) {
      throw UsageProblem("--stats and --plot measure against references, which only a station's history keeps");
    }
    const HistoryFilter filter = filter_of(options, services);
    // The checks above rule out --stats together with --plot, so the order of these branches
    // decides nothing.
    if (options.stats) {
      stats(options, filter, services);
    } else if (!options.plot.empty()) {
      plot(options, filter, services);
    } else {
      list(options, filter, services);
    }
    // Reached also when a list or the stats match nothing; a plot without inspections throws
    // instead.
    return kStatusDone;
  });
}

}  // namespace pelm
