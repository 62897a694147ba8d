/*
 * Supplies the table rows for four station commands, each row with a factory that makes a fresh
 * command object. A command binds its options to its own fields, check() validates the words and
 * turns them into typed options, needs() says from those whether a sensor is wanted, and run()
 * hands them to a function working on the history. The order matters: needs() and run() read what
 * check() filled in. Bad words end as a UsageError, while an Error raised during a run becomes one
 * line on the session's error text and a failed status. StationRun ties a session to an open
 * history and gives the command functions their clock, files, scanner and outputs.
 */
#include "commands/station_rows.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <type_traits>

#include "calibration/calibration_file.h"
#include "common/error.h"
#include "commands/session.h"
#include "commands/source_options.h"
#include "commands/station_command_support.h"
#include "commands/station_commands.h"
#include "control/error_trap.h"
#include "commands/plant_database.h"
#include "commands/plant_words.h"
#include "history_pg/pg_connection.h"
#include "history/sqlite_history_store.h"
#include "plant/plant_history.h"
#include "plant/plant_link.h"
#include "services/file_system.h"
#include "sensor/sensor_link.h"

namespace pelm {
namespace {

// A relative path, so the working folder decides which history is used. The help texts of --db
// spell the name out and have to change with it.
constexpr const char* kDefaultDb = "pelm.db";
// A run of inspect --count: a shift's parts many times over.
constexpr int kMostParts = 1'000'000;

// Parses the whole text or throws a UsageError that quotes it. from_chars skips no spaces and
// takes no plus sign, so " 5" and "+5" are refused. "12x" is refused too, because parsing stops at
// the x and end falls short of the text's end. A number too big for the type sets err. Only the
// form is checked, not the range: InspectCommand tests the bounds of its count after the call.
template <class Number>
Number number_of(const std::string& option, const std::string& text, const std::string& needs) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || err != std::errc() || end != text.data() + text.size()) {
    throw UsageError(option + " needs " + needs + ", not '" + text + "'");
  }
  // from_chars reads "inf" and "nan" as valid floating-point numbers and consumes them whole, so
  // the test above lets them through. A NaN limit would make every ordered comparison with it
  // false.
  if constexpr (std::is_floating_point_v<Number>) {
    if (!std::isfinite(value)) throw UsageError(option + " needs " + needs + ", not '" + text + "'");
  }
  return value;
}

// One frame from the sensor, its failure raised as the trap reported it.
RawFrame scanned(Session& session) {
  Frame frame;
  // On failure the scan only returns false; the reason has to be fetched from the trap, and frame
  // is not used.
  if (!startup_scan(session.sensor, session.trap, &frame)) {
    const std::optional<Error>& failure = session.trap.last_report();
    // The trap may hold no report even though the scan failed, so a general device error stands in
    // for it.
    if (!failure) throw Error(kDeviceIoError, naming(session.sensor.device(), "the scan did not complete"));
    // The trap's code and step are passed on unchanged; only the message is rebuilt, to go with
    // the device.
    throw Error(failure->code(), naming(session.sensor.device(), failure->what()), failure->step());
  }
  return raw_frame_of(frame, session.sensor.device());
}

// --db, which every station command takes, and --station for those that
// inspect.
struct HistoryWords {
  // Starts at the default, so the code below reads db without asking whether --db was given.
  std::string db = kDefaultDb;
  // Stays empty when no name was given, as in the commands that do not bind --station. on_history
  // then passes the empty text and the host's name to station_name(), which settles the name.
  std::string station;

  void bind(OptionBinder& options) {
    options.value("--db", db, "PATH", "the history database (default pelm.db in the working folder)", "a file");
  }
  // pelm history reads the plant's history too.
  void bind_either(OptionBinder& options) {
    options.value("--db", db, "DB",
                  "a station's history (default pelm.db) or the plant's (postgresql://... or a collector's file)",
                  "a file or a database URL");
  }
  void bind_station(OptionBinder& options) {
    options.value("--station", station, "NAME", "the station's name in the history (default this computer's name)",
                  "a name");
  }
};

// The services of a command's run on a history.
class StationRun {
 public:
  // Session and store are kept by reference and must outlive this object. on_history and
  // run_plant_history see to it by declaring the store first, so that it is destroyed last.
  StationRun(Session& session, station::HistoryStore& store, std::string name)
      : session_(session), store_(store), name_(std::move(name)) {}

  // Several of the callbacks capture this, so the object must stay alive and in place while the
  // returned services are in use; callers keep it as a local beside them. The values are given by
  // position and have to follow the order StationServices expects.
  StationServices services() {
    return {session_.files,
            store_,
            session_.wall,
            uids_,
            [this] { return scanned(session_); },
            session_.write_file,
            name_,
            {[this](std::string_view text) {
               // With a print callback the text leaves at once; without one it gathers in
               // session.out. Inspect replaces this output with its own, see told_as_decided().
               if (session_.print) {
                 session_.print(text);
               } else {
                 session_.out += text;
               }
             },
             [this](std::string_view text) { session_.err += text; },
             [this](std::string_view line) {
               // Progress lines are optional: with no say callback they are dropped, not added to
               // the error text.
               if (session_.say) session_.say(line);
             }}};
  }

 private:
  Session& session_;
  station::HistoryStore& store_;
  std::string name_;
  station::UidMaker uids_;
};

// A history that cannot be opened is a file error, told as the others are.
template <class Open>
int told(Session& session, std::string_view command, Open&& open) {
  // Returns what open returns, or the failed status once an Error was caught. The try covers the
  // whole callable, so an error in the middle of a command's work is told the same way as a
  // failure to open the history.
  try {
    return open();
  } catch (const Error& e) {
    // The message can carry text from outside, such as a path, so it goes through printable()
    // before it is joined to the line.
    session.err += "pelm " + std::string(command) + ": " + printable(e.message()) + "\n";
    return kStatusFailed;
  }
}

// The history is opened (and made, on first use) only here, when the
// command runs.
template <class Run>
int on_history(Session& session, const HistoryWords& words, std::string_view command, Run&& run) {
  return told(session, command, [&] {
    // Opened inside told(), so that a failure here becomes a message and a status. The store lives
    // only until the callable returns, and nothing the command keeps afterwards may refer to it.
    history::SqliteHistoryStore store(words.db);
    StationRun station_run(session, store, station_name(words.station, session.host));
    StationServices services = station_run.services();
    // Chosen at compile time from the callable's parameters. Inspect for the plant takes the
    // SQLite store as a second argument because its PlantLink works on it; the other callables
    // take the services alone.
    if constexpr (std::is_invocable_v<Run, StationServices&, history::SqliteHistoryStore&>) {
      return run(services, store);
    } else {
      return run(services);
    }
  });
}

// pelm history on the plant's database, read as a station's history.
int run_plant_history(Session& session, const std::string& db, HistoryOptions options) {
  // Nothing is caught here: an Error from opening or reading the database goes up to told() in
  // HistoryCommand::run. The database is declared before the history built on it, so it is
  // destroyed after it.
  const std::unique_ptr<plant::PlantDatabase> database = open_plant_database(db);
  plant::PlantHistory history(*database, db);
  // pelm history has no --station option, so the name is settled from an empty text and the host's
  // name.
  StationRun station_run(session, history, station_name("", session.host));
  StationServices services = station_run.services();
  // options is a copy, so the mark for run_history does not reach the command's own options.
  options.plant = true;
  return run_history(options, services);
}

// For reference and history, which give no verdict, hence no status 1. These three texts are only
// help: a change to the statuses a command returns must be made here by hand.
constexpr std::string_view kStationExitStatuses =
    "Exit status: 0 done, 2 bad usage, 3 a device, file or history error (one\n"
    "line on standard error names it).";

// For replay-inspection, which decides exactly one frame.
constexpr std::string_view kVerdictExitStatuses =
    "Exit status: 0 pass, 1 fail, 2 bad usage, 3 a device, file or history error\n"
    "(one line on standard error names it).";

// For inspect, where one status has to cover all the parts of a --count run.
constexpr std::string_view kCountedVerdictExitStatuses =
    "Exit status: 0 pass (with --count: every part), 1 fail (one part or more),\n"
    "2 bad usage, 3 a device, file or history error (one line on standard error\n"
    "names it).";

// Five actions share one command, told apart by the first word. The second word is the NAME or
// FILE, and for create any further words are frame files. Numbers are bound as text and converted
// during check(), so a malformed one is a usage error before a sensor or the history is touched.
class ReferenceCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.arguments("ACTION", words_, "create, list, show, export or import, then its NAME or FILE");
    options.value("--scan", scan_, "N", "create: scan N good parts from the sensor", "a number of parts");
    options.value("--recording", create_.recording, "FILE", "create: the good parts of this recording", "a recording");
    options.flag("--add", create_.add, "create: add the parts to the newest version's");
    // The defaults named in these help texts are words only. An option not given leaves the value
    // LimitOptions starts with, so the two have to be kept in step.
    options.value("--tolerance", tolerance_, "PERCENT", "the contact area's tolerance (default 5)", "a percentage");
    options.value("--spreads", spreads_, "K", "an element is outside beyond K spreads (default 3)", "a number above 0");
    options.value("--max-outside", max_outside_, "N", "elements allowed outside (default 4)", "a number 0 to 160");
    options.value("--spread-floor", floor_, "RAW", "no element's spread is taken as less (default 2)", "a number above 0");
    options.value("--angle-limit", angle_, "DEG", "the edge angle's limit either way (default 3)", "degrees");
    options.value("--offset-limit", offset_, "IN", "the centre offset's limit either way (default 0.15)", "inches");
    options.flag("--json", json_, "show: the reference as JSON, as export writes it");
    options.value("-o,--output", output_, "FILE", "export: the JSON file to write (- for standard output)", "a file");
    history_.bind(options);
    bind_source(options, source_);
  }

  void check(const OptionBinder& options) override {
    // Has to come first, as the next line reads words_[0].
    if (words_.empty()) throw UsageError("reference needs an action: create, list, show, export or import");
    action_ = one_of("reference", words_[0], {"create", "list", "show", "export", "import"});
    // Counts the words after the action: "create bolt a b" has four words and gives 3. The tests
    // below make sure that words_[1] exists for every action but list, which read_create() and
    // run() rely on.
    const std::size_t given = words_.size() - 1;
    const bool creates = action_ == "create";
    if (action_ == "list" && given != 0) throw UsageError("reference list takes no more words");
    if ((action_ == "show" || action_ == "export") && given != 1) throw UsageError("reference " + action_ + " needs NAME[@VERSION]");
    if (action_ == "import" && given != 1) throw UsageError("reference import needs the FILE to import");
    if (creates && given < 1) throw UsageError("reference create needs a NAME");
    if (action_ == "export" && !options.given("-o")) throw UsageError("reference export needs -o FILE");
    // These options are refused for the other actions rather than ignored, so a limit typed with
    // import, say, is not silently lost.
    for (const char* option : {"--scan", "--recording", "--add", "--tolerance", "--spreads", "--max-outside",
                               "--spread-floor", "--angle-limit", "--offset-limit"}) {
      if (!creates && options.given(option)) throw UsageError(std::string(option) + " belongs to reference create");
    }
    if (action_ != "show" && json_) throw UsageError("--json belongs to reference show");
    if (action_ != "export" && options.given("-o")) throw UsageError("-o belongs to reference export");
    // Must run before the next test and before needs(), as both look at create_.scans, which is
    // set here.
    if (creates) read_create(options);
    // For an action other than create, scans is still empty, so a source given with list or show
    // is refused here too.
    if (source_given(options, source_) && !create_.scans) throw UsageError("--port and --simulate go with --scan");
    source_options_ = source_options(options, source_);
  }

  CommandNeeds needs() const override {
    // Only create with --scan asks for the sensor; a reference made from files or a recording
    // needs no device.
    return {.sensor = create_.scans.has_value(), .terminal = false, .source = source_options_};
  }

  int run(Session& session) override {
    // check() has limited action_ to five words, so whatever is left at the end is import. A new
    // action needs its own branch above that last return, or it would run as an import.
    return on_history(session, history_, "reference", [this](StationServices& services) {
      if (action_ == "create") return run_reference_create(create_, services);
      if (action_ == "list") return run_reference_list(services);
      if (action_ == "show") return run_reference_show(words_[1], json_, services);
      if (action_ == "export") return run_reference_export(words_[1], output_, services);
      return run_reference_import(words_[1], services);
    });
  }

 private:
  void read_create(const OptionBinder& options) {
    create_.name = words_[1];
    // Everything after the action and the name is a frame file: "create bolt a b" gives a and b,
    // and "create bolt" an empty list. The offset of 2 is valid because check() has already asked
    // for a NAME.
    create_.files.assign(words_.begin() + 2, words_.end());
    if (options.given("--scan")) create_.scans = number_of<int>("--scan", scan_, "a number of parts");
    LimitOptions& l = create_.limits;
    // Each limit is written only when its option was given, so the others keep their starting
    // values and the text fields, empty by then, are never parsed.
    if (options.given("--tolerance")) l.tolerance_percent = number_of<float>("--tolerance", tolerance_, "a percentage");
    if (options.given("--spreads")) l.spreads = number_of<float>("--spreads", spreads_, "a number above 0");
    if (options.given("--max-outside")) l.max_outside = number_of<int>("--max-outside", max_outside_, "a number 0 to 160");
    if (options.given("--spread-floor")) l.spread_floor = number_of<float>("--spread-floor", floor_, "a number above 0");
    if (options.given("--angle-limit")) l.angle_limit_degrees = number_of<float>("--angle-limit", angle_, "degrees");
    if (options.given("--offset-limit")) l.offset_limit_inches = number_of<float>("--offset-limit", offset_, "inches");
  }

  std::vector<std::string> words_;
  std::string action_, scan_, tolerance_, spreads_, max_outside_, floor_, angle_, offset_, output_;
  bool json_ = false;
  ReferenceCreateOptions create_;
  HistoryWords history_;
  SourceWords source_;
  // Filled at the end of check() and handed out by needs().
  Options source_options_;
};

// Judges a part from one frame file or from scans, with or without sending the result to the
// plant. An empty options_.file is what stands for scanning, both in needs() and towards
// run_inspect.
class InspectCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.arguments("FILE", files_, "the frame file of the part (default: a scan)");
    options.value("--reference", options_.reference, "NAME[@VERSION]", "the reference to judge the part against (needed)",
                  "a reference");
    options.value("--part-id", options_.part_id, "ID", "the part's id (default: the station's next number)", "an id");
    options.flag("--json", options_.json, "the inspection as JSON, frame included");
    options.value("--calibration", calibration_file_, "FILE",
                  "the part's force figures under this calibration, kept with it (default: pelm.conf's)",
                  "a calibration file");
    options.value("--count", count_, "N", "inspect N parts, one scan each, in one run (default 1)", "a number of parts");
    history_.bind(options);
    history_.bind_station(options);
    bind_source(options, source_);
    plant_.bind(options);
    plant_.bind_wait(options);
  }

  void check(const OptionBinder& options) override {
    if (!options.given("--reference")) throw UsageError("inspect needs --reference NAME");
    // The configured station takes the place of a missing option; if that is empty as well,
    // on_history falls back on the host's name.
    if (!options.given("--station")) history_.station = options.defaults().station;
    plant_.check(options);
    if (files_.size() > 1) throw UsageError("inspect takes one frame file at most");
    if (!files_.empty()) options_.file = files_[0];
    if (!files_.empty() && source_given(options, source_)) throw UsageError("a frame file or a SOURCE, not both");
    // Tested by whether the option was given, not by its value, so even --count 1 is refused
    // together with a frame file.
    if (options.given("--count")) {
      options_.count = number_of<int>("--count", count_, "a number of parts from 1 to 1000000");
      // Both ends are allowed: 1 and 1000000 pass, 0 and 1000001 do not. A number too big for int
      // has already failed in number_of. The messages write the bound out, so they change together
      // with kMostParts.
      if (options_.count < 1 || options_.count > kMostParts) {
        throw UsageError("--count needs a number of parts from 1 to 1000000, not '" + count_ + "'");
      }
      if (!files_.empty()) throw UsageError("--count scans its parts: no frame file");
    }
    // Only a name typed on the command line is checked here, where a bad one is a usage error. A
    // name from the defaults or the host is checked in inspect_for_plant(), once it is settled.
    if (options.given("--station")) {
      try {
        check_label(history_.station, "a station name");
      } catch (const UsageProblem& e) {
        throw UsageError(e.what());
      }
      plant_.check_station(history_.station);
    }
    source_options_ = source_options(options, source_);
    // Settled here because prepare() reads the file next; an empty name there means no
    // calibration.
    if (!options.given("--calibration")) calibration_file_ = options.defaults().calibration;
  }

  CommandNeeds needs() const override { return {.sensor = options_.file.empty(), .terminal = false, .source = source_options_}; }

  // A calibration that cannot be read stops the inspection before a scan;
  // the pad's name for the plant comes from it.
  std::optional<CommandOutput> prepare(FileSystem& files) override {
    // A result with a value carries the failed status and its message; otherwise the answer is
    // whatever the plant's words return. With no calibration file, options_.calibration stays
    // unset and they get a null pointer.
    if (!calibration_file_.empty()) {
      try {
        options_.calibration = read_calibration(files, calibration_file_);
      } catch (const Error& error) {
        return CommandOutput{kStatusFailed, "", "pelm inspect: " + error.message() + "\n"};
      }
    }
    return plant_.prepare(options_.calibration ? &*options_.calibration : nullptr, "inspect");
  }

  int run(Session& session) override {
    // Without the plant the one-argument callable is enough. The other path takes the store as
    // well, and on_history tells the two apart by their parameters.
    if (!plant_.on()) {
      return on_history(session, history_, "inspect", [this, &session](StationServices& services) {
        told_as_decided(session, services);
        return run_inspect(options_, services);
      });
    }
    return on_history(session, history_, "inspect", [this, &session](StationServices& services,
                                                                     history::SqliteHistoryStore& store) {
      told_as_decided(session, services);
      return inspect_for_plant(session, services, store);
    });
  }

 private:
  // Each part's outcome goes to standard output as soon as it is stored,
  // in one write: whoever reads a long run sees every verdict when it is
  // made, not when the run ends.
  static void told_as_decided(Session& session, StationServices& services) {
    // Replaces the output StationRun had set, so it must be called before run_inspect; from then
    // on neither session.print nor session.out gets the verdicts.
    services.text.out = [&session](std::string_view text) {
      // Takes off one newline at most, since the text is handed on as a line: "PASS\n" goes as
      // "PASS", and newlines inside a longer text stay.
      if (text.ends_with('\n')) text.remove_suffix(1);
      session.standard_output.append_line(text);
    };
  }

  // Stores the inspection as ever, then waits a bounded time for the broker
  // to take it; one it cannot take waits in the history for the next run.
  int inspect_for_plant(Session& session, StationServices& services, history::SqliteHistoryStore& store) {
    // This is the settled name, which may come from the defaults or the host and so may not have
    // been through check().
    check_label(services.station_name, "a station name");
    // Looked up before the link is made, because the reference's key is part of the link's
    // options.
    const station::Reference reference = stored_reference(options_.reference, services);
    // Made before the inspection so that it is there for the first stored part. It uses the same
    // store as run_inspect and, as a local of this function, is gone before on_history closes that
    // store.
    plant::PlantLink link(plant_.link_options(services.station_name, station::key_text(reference.key()), history_.db),
                          store);
    // The callback lets run_inspect tell the link about stored inspections without knowing of the
    // plant itself.
    const int status = run_inspect(options_, services, [&link] { link.inspection_stored(); });
    // A broker that cannot be reached in time adds a line to the error text but leaves the status
    // alone: a part that passed still ends with the status of a pass.
    if (!link.wait_until_sent(plant_.wait_for)) session.err += "pelm inspect: " + printable(link.offline_message()) + "\n";
    return status;
  }

  // A list although one file is the most allowed, so that check() can see a second one and refuse
  // it.
  std::vector<std::string> files_;
  std::string calibration_file_;
  // The text as typed, kept for the message; the parsed number goes into options_.count.
  std::string count_;
  InspectOptions options_;
  HistoryWords history_;
  PlantWords plant_;
  SourceWords source_;
  Options source_options_;
};

// Decides a frame already in the history against another reference, so it binds neither a source
// nor a station.
class ReplayCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.arguments("ID", ids_, "the inspection's number or uid");
    options.value("--reference", options_.reference, "NAME[@VERSION]", "the reference to decide it against (needed)",
                  "a reference");
    options.flag("--json", options_.json, "the decision as JSON");
    history_.bind(options);
  }

  void check(const OptionBinder& options) override {
    // The id is passed on as text; whether it is a number or a uid is not sorted out here.
    if (ids_.size() != 1) throw UsageError("replay-inspection needs one inspection: its number or uid");
    if (!options.given("--reference")) throw UsageError("replay-inspection needs --reference NAME");
    options_.inspection = ids_[0];
  }

  CommandNeeds needs() const override { return {}; }

  int run(Session& session) override {
    return on_history(session, history_, "replay-inspection",
                      [this](StationServices& services) { return run_replay_inspection(options_, services); });
  }

 private:
  std::vector<std::string> ids_;
  ReplayOptions options_;
  HistoryWords history_;
};

// Lists inspections from either kind of history; the value of --db alone decides which one is
// opened.
class HistoryCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.value("--since", options_.since, "T", "from this moment on (2026-12-22 or 2026-12-22T14:03[+01:00])", "a moment");
    options.value("--until", options_.until, "T", "before this moment", "a moment");
    options.value("--reference", options_.reference, "NAME", "only the inspections against this reference", "a name");
    options.value("--verdict", options_.verdict, "pass|fail", "only the passes or the fails", "pass or fail");
    options.flag("--csv", options_.csv, "as CSV with a header line");
    options.flag("--json", options_.json, "as a JSON array");
    options.flag("--stats", options_.stats, "count, passes, yield, the area's mean and spread, Cp and Cpk");
    options.value("--plot", options_.plot, "OUT.png", "draw the control chart of the contact area", "a picture file");
    history_.bind_either(options);
  }

  void check(const OptionBinder& options) override {
    // Only a database URL can be checked from its text. A collector's file looks like any other
    // path and is told apart in run().
    if (is_postgres_url(history_.db)) check_plant_db(history_.db);
    // Called for its check alone; the verdict stays in options_ as typed.
    if (options.given("--verdict")) one_of("--verdict", options_.verdict, {"pass", "fail"});
    if (options_.csv && options_.json) throw UsageError("--csv or --json, not both");
    if (options_.stats && options.given("--plot")) throw UsageError("--stats or --plot, not both");
    // --csv and --json shape text output, which a plot written to a picture file has no use for.
    if (options.given("--plot") && (options_.csv || options_.json)) throw UsageError("--plot draws a picture: no --csv or --json");
  }

  CommandNeeds needs() const override { return {}; }

  int run(Session& session) override {
    // This outer told() is for the plant's branch, which catches nothing itself. Errors on the
    // station's branch are already turned into a status inside on_history, so no message is
    // written twice.
    return told(session, "history", [&] {
      if (is_plant_history(history_.db)) return run_plant_history(session, history_.db, options_);
      return on_history(session, history_, "history",
                        [this](StationServices& services) { return run_history(options_, services); });
    });
  }

 private:
  HistoryOptions options_;
  HistoryWords history_;
};

}  // namespace

// Each make returns a new object, so no option values carry over from one command to another.
// takes_source is set just for reference and inspect, the two whose bind() calls bind_source, and
// must be kept in step with that.
std::vector<CommandRow> station_command_rows() {
  return {
      {.name = "reference",
       .arguments = "create NAME (FILE... | --scan N [SOURCE] | --recording FILE) [LIMITS] | list | show NAME[@V] "
                    "[--json] | export NAME[@V] -o FILE | import FILE",
       .summary = "make, list, show, export and import the references parts are judged against",
       .details = "A reference is made from good parts: per element their mean and spread, the\n"
                  "contact area's, the edge angle's and the centre offset's, and the limits an\n"
                  "inspection applies (--tolerance, --spreads, --max-outside, --spread-floor,\n"
                  "--angle-limit, --offset-limit). References are kept in the history and never\n"
                  "change: create with a NAME there already makes its next version (from these\n"
                  "parts alone, with --add pooled with the newest version's, without parts the\n"
                  "newest version's parts under the limits given). export writes a JSON file\n"
                  "that import reads on another station.",
       .exit_statuses = kStationExitStatuses,
       .takes_source = true,
       .make = [] { return std::unique_ptr<Command>(std::make_unique<ReferenceCommand>()); }},
      {.name = "inspect",
       .arguments = "--reference NAME[@V] [FILE | SOURCE] [--count N] [--part-id ID] [--station NAME] [--json]",
       .summary = "judge a part against a reference and keep the verdict in the history",
       .details = "Takes the part from the frame file FILE or a scan, works out its contact\n"
                  "area, edge angle and centre offset as menu entries 3 and 4 do and its\n"
                  "elements against their spreads, and stores the inspection (with the frame)\n"
                  "in the history before it prints PASS or FAIL with every reason that failed.\n"
                  "With --count N it scans and inspects N parts one after the other, each\n"
                  "stored (and with --mqtt published) before its outcome is printed; the part\n"
                  "ids after --part-id count on from its number. A scan that fails ends the\n"
                  "run, the parts before it stored.",
       .exit_statuses = kCountedVerdictExitStatuses,
       .takes_source = true,
       .make = [] { return std::unique_ptr<Command>(std::make_unique<InspectCommand>()); }},
      {.name = "replay-inspection",
       .arguments = "ID --reference OTHER[@V] [--json]",
       .summary = "decide a stored inspection's frame again against another reference",
       .details = "Takes the frame of inspection ID (its number or uid) from the history and\n"
                  "decides it against OTHER, as inspect would; nothing is stored.",
       .exit_statuses = kVerdictExitStatuses,
       .make = [] { return std::unique_ptr<Command>(std::make_unique<ReplayCommand>()); }},
      {.name = "history",
       .arguments = "[--since T] [--until T] [--reference NAME] [--verdict pass|fail] [--csv | --json | --stats | "
                    "--plot OUT.png]",
       .summary = "list the inspections, their stats or their control chart",
       .details = "Lists the inspections the filters take, oldest first: number, time, station,\n"
                  "part, reference, verdict, figures and reasons. --stats gives per reference\n"
                  "version the count, passes, yield, the area's mean and spread, its limits and\n"
                  "Cp and Cpk against them. --plot draws the contact area of each inspection\n"
                  "with the reference's mean, its 3-spread lines and its tolerance, fails\n"
                  "marked, into a PNG picture. A moment without an offset is local time.\n"
                  "On the plant's database (--db postgresql://... or a collector's SQLite\n"
                  "file) it lists every station's inspections alike; --stats and --plot\n"
                  "need a station's references.",
       .exit_statuses = kStationExitStatuses,
       .make = [] { return std::unique_ptr<Command>(std::make_unique<HistoryCommand>()); }},
  };
}

}  // namespace pelm
