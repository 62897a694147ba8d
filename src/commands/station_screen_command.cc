/*
 * Turns the words of one command line into a run of the station screen. Option values land in the
 * request, are checked and completed from the configured defaults, and then decide which
 * calibration, history store and reference are opened; the station is built on those and handed to
 * the screen. The order is bind, check, prepare, run: prepare relies on the key and calibration
 * path that check leaves, and run calls prepare itself while the store is still unopened. Bad
 * words leave as a UsageError, a failed opening as a finished CommandOutput.
 */
#include "commands/station_screen_command.h"

#include <memory>
#include <optional>

#include "common/error.h"
#include "calibration/calibration_file.h"
#include "commands/plant_words.h"
#include "commands/session.h"
#include "commands/source_options.h"
#include "commands/station_command_support.h"
#include "history/sqlite_history_store.h"
#include "plant/plant_link.h"
#include "station/reference.h"
#include "station/station.h"
#include "station/uid.h"

namespace pelm {
namespace {

// Lacks only the factory; station_screen_row() sets make on a copy, as this row is constexpr.
constexpr CommandRow kStationRow{
    .name = "station",
    .arguments = "--reference NAME[@V] [SOURCE] [--auto] [--part-id ID] [--station NAME] [--db PATH] "
                 "[--display terminal|window]",
    .summary = "the inspection station's screen: each part's verdict, readable across a room",
    .details = "Shows the part's map as menu choice 1 draws it, its elements outside their\n"
               "spread marked, and beside it the verdict on a large green PASS or red FAIL\n"
               "panel, the figures against the reference, the reasons of a fail, the\n"
               "counters of this run and the last ten verdicts. Every inspection is stored\n"
               "in the history before its verdict shows. Keys: Enter inspects the part on\n"
               "the pad, p types the next part's id (the parts after it count on from its\n"
               "number; Enter on an empty id goes back to the station's own numbers),\n"
               "space pauses and goes on, q or Esc ends. With --auto the station watches\n"
               "the pad and inspects each part once it has been placed and lies still\n"
               "(more than a quarter of the reference's contact area pressed, steady for\n"
               "3 frames), then waits until it is lifted off. A failed scan is told on the\n"
               "message line and is no inspection. Needs a terminal of 80 x 25, or with\n"
               "--display window the desktop window. With --mqtt each inspection goes to\n"
               "the plant's broker as well; while it cannot be reached the message line\n"
               "says how many wait, and they follow in order once it is back.",
    .exit_statuses = "Exit status: 0 ended with q or Esc, 2 bad usage, 3 the history or the\n"
                     "reference cannot be opened (one line on standard error names it).",
    .takes_source = true,
};

// A part id or station name as the station's other commands take them.
void label_given(const std::string& label, const char* what) {
  try {
    check_label(label, what);
  } catch (const UsageProblem& e) {
    // check_label raises UsageProblem; its text passes on unchanged in a UsageError, the type
    // check() throws for its other complaints.
    throw UsageError(e.what());
  }
}

// The members carry state between the phases: check() writes key_ and calibration_file_ for
// prepare(), and prepare() fills store_, reference_ and calibration_ for run().
class StationScreenCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.value("--reference", request_.reference, "NAME[@VERSION]", "the reference to judge the parts against (needed)",
                  "a reference");
    options.flag("--auto", request_.screen.watch_pad, "inspect each part placed on the pad once it lies still");
    options.value("--part-id", request_.screen.part_id, "ID",
                  "the first part's id; the parts after it count on from its number (default: the station's numbers)",
                  "an id");
    options.value("--station", request_.station, "NAME", "the station's name in the history (default this computer's name)",
                  "a name");
    options.value("--db", request_.db, "PATH", "the history database (default pelm.db in the working folder)", "a file");
    // Kept apart from the request until check() has chosen between this word and the configured
    // display.
    options.value("--display", display_, "terminal|window", "where the screen is shown (default terminal)",
                  "one of terminal, window");
    bind_source(options, source_);
    plant_.bind(options);
  }

  void check(const OptionBinder& options) override {
    // Tested before the key is parsed, so that a missing option is told as missing and not as a
    // bad reference name.
    if (!options.given("--reference")) throw UsageError("station needs --reference NAME");
    plant_.check(options);
    // Only the path is kept here; the file is read in prepare(), where a failure is reported as a
    // failed opening and not as bad usage.
    calibration_file_ = options.defaults().calibration;
    try {
      key_ = station::parse_reference_key(request_.reference);
    } catch (const station::ReferenceError& e) {
      throw UsageError(e.what());
    }
    // Only an id from the line is held to the label rule; without the option the station numbers
    // the parts itself.
    if (options.given("--part-id")) label_given(request_.screen.part_id, "--part-id");
    if (options.given("--station")) {
      label_given(request_.station, "a station name");
      // The plant's rule comes on top of the label rule: with --mqtt, "line/3" is a good label but
      // is refused because of its slash.
      plant_.check_station(request_.station);
    } else {
      // May be empty, which stands for this computer's name; run() settles it once the session's
      // host is known.
      request_.station = options.defaults().station;
    }
    request_.source = source_options(options, source_);
    // As for the interactive program, the configuration's display unless
    // the line names one.
    request_.display = options.given("--display") ? one_of("--display", display_, {"terminal", "window"})
                                                  : options.defaults().display;
  }

  // Depends on check() having settled the display and the source. The terminal is needed even when
  // the screen is shown in the window.
  CommandNeeds needs() const override {
    return {.sensor = true, .terminal = true, .window = request_.display == "window", .source = request_.source};
  }

  // The history, the reference and the calibration in use are opened
  // before the screen takes the terminal, so that one that cannot be is
  // told on a plain standard error.
  std::optional<CommandOutput> prepare(FileSystem& files) override {
    try {
      calibration_ = read_chosen_calibration(files, calibration_file_);
      store_ = std::make_unique<history::SqliteHistoryStore>(request_.db);
      reference_ = store_->reference(key_);
      if (!reference_) {
        // Thrown so that an absent reference takes the same way out as a history that cannot be
        // opened. The code itself is not shown; the operator reads the words, put together as "no
        // reference <key>: the history has none of that name and version. pelm reference list
        // ...".
        throw Error(kFileNotFound, ErrorDetail{"no reference", station::key_text(key_), ErrorDetail::Subject::kNone,
                                               "the history has none of that name and version",
                                               "pelm reference list shows those there are"});
      }
    } catch (const Error& e) {
      // The store may already be open when the reference turns out to be missing. Left set, it
      // would let run() skip prepare() and dereference an empty reference_.
      store_.reset();
      return CommandOutput{kStatusFailed, "", "pelm station: " + printable(e.message()) + "\n"};
    }
    // Comes last because it takes the calibration just read, or null when there is none.
    return plant_.prepare(calibration_ ? &*calibration_ : nullptr, "station");
  }

  int run(Session& session) override {
    if (!store_) {
      // A value from prepare() means stop with that status; nullopt means everything is open and
      // the run goes on.
      if (std::optional<CommandOutput> failed = prepare(session.files)) {
        session.err += failed->err;
        return failed->status;
      }
    }
    // Declared ahead of the station that is given it, so it is destroyed after it.
    station::UidMaker uids;
    // Resolved once, so that the station and the plant link go by the same name.
    const std::string name = station_name(request_.station, session.host);
    station::Station station(*store_, session.wall, uids, *reference_, name);
    if (calibration_) station.measure_force_with(*calibration_);
    // Owned for the whole run: born as the screen starts, gone with it.
    std::optional<plant::PlantLink> link;
    // Works on the same open store as the station. Without a plant the link stays empty and the
    // screen gets a null pointer.
    if (plant_.on()) link.emplace(plant_.link_options(name, station::key_text(reference_->key()), request_.db), *store_);
    return run_station_screen(request_.screen, station, *session.program, session.waits, link ? &*link : nullptr);
  }

  // Complete only after check(), which fills in the source, the display and the default station
  // name.
  const StationRequest& request() const { return request_; }

 private:
  StationRequest request_;
  station::ReferenceKey key_;
  // Null until prepare() has opened the history, and again after a failure to open it or to find
  // the reference.
  std::unique_ptr<history::SqliteHistoryStore> store_;
  // run() dereferences this without a test, relying on prepare() having found the key.
  std::optional<station::Reference> reference_;
  SourceWords source_;
  std::string display_;
  PlantWords plant_;
  std::string calibration_file_;
  // Empty when no calibration is in use; the station is then not told to measure force.
  std::optional<Calibration> calibration_;
};

}  // namespace

CommandRow station_screen_row() {
  CommandRow row = kStationRow;
  // The conversion is spelt out so that the lambda returns a pointer to the base class.
  row.make = [] { return std::unique_ptr<Command>(std::make_unique<StationScreenCommand>()); };
  return row;
}

const StationRequest* station_request(const Command& command) {
  // The pointer form of the cast gives null for another command instead of throwing. The class is
  // local to this file, so callers elsewhere reach the request only through here; the result
  // points into the command and lives no longer than it.
  const auto* station = dynamic_cast<const StationScreenCommand*>(&command);
  return station != nullptr ? &station->request() : nullptr;
}

}  // namespace pelm
