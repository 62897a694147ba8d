/*
 * Runs the station commands against in-memory files, an in-memory history and simulated parts, and
 * checks the exit status, the text and what was stored. Each test gets a fresh StationFixture,
 * whose services tie the fakes together, so no version or inspection carries over from one test to
 * the next. Most tests first create the reference "bracket" from scans, because the inspections
 * are decided against it. Commands append to `out` and `err`, which have to be cleared before a
 * check that concerns one run alone.
 */
#include "commands/station_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "common/error.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_history_store.h"
#include "services/wall_clock.h"
#include "sim/line_frames.h"
#include "station/capability.h"
#include "storage/recording.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// Moves on one second at each reading, so that moments taken one after another differ and rise,
// and a run does not depend on the computer's clock. The first reading is already one second past
// the start value.
class StepClock : public WallClock {
 public:
  LocalTime local_now() override {
    now_ += std::chrono::seconds(1);
    return {now_, std::chrono::minutes(60)};
  }

 private:
  std::chrono::sys_time<std::chrono::milliseconds> now_{std::chrono::milliseconds(1798000000000)};
};

using Change = std::function<void(ReferenceCreateOptions&)>;

ReferenceCreateOptions reference_options(const std::string& name, const Change& change) {
  ReferenceCreateOptions options;
  options.name = name;
  // The change runs last, so a case may replace even the name, as the one with "../etc" does.
  change(options);
  return options;
}

// The reference is fixed to "bracket", so a test has to create it before it inspects. With no file
// the part is scanned; with no part id the station numbers it.
InspectOptions inspect_options(const std::string& file = "", const std::string& part_id = "") {
  InspectOptions options;
  options.reference = "bracket";
  options.file = file;
  options.part_id = part_id;
  return options;
}

// Starts from the defaults, so that a test names only the options it is about.
HistoryOptions history_options(const std::function<void(HistoryOptions&)>& change) {
  HistoryOptions options;
  change(options);
  return options;
}

// The commands on fakes: files and history in memory, a line of parts for
// the sensor, text caught.
struct StationFixture : ::testing::Test {
  FakeFileSystem files;
  testing::FakeHistoryStore history;
  StepClock clock;
  station::UidMaker uids{5};
  sim::LineFrames line{11, {}};
  std::string out, err;
  std::vector<std::pair<std::string, std::size_t>> written;
  // Declared after the members it refers to. It holds references to the fakes, and its callbacks
  // capture `this`, so what a test changes in the fixture is what the commands then see. Pictures
  // are not kept: only the path and the number of bytes go into `written`. The progress callback
  // is left empty, and calling an empty std::function throws.
  StationServices services{files,
                           history,
                           clock,
                           uids,
                           [this] { return line.next(); },
                           [this](const std::string& path, std::span<const std::uint8_t> bytes) {
                             written.emplace_back(path, bytes.size());
                           },
                           "line1",
                           {[this](std::string_view t) { out += t; }, [this](std::string_view t) { err += t; }, {}}};

  // A frame file of the part the line makes next, of that kind.
  std::string put_part(const std::string& name, sim::PartKind kind) {
    const RawFrame frame = line.part(kind);
    // The file's cells are asked for by row and column from 1, the raw frame is flat from 0: row
    // 1, column 1 is index 0, and row 16, column 10 is index 159.
    files.files[name] = frame_file_for([&](int row, int col) { return frame[(row - 1) * 10 + col - 1]; });
    return name;
  }
  // Clears the text first, so that a check after it sees this run's words and not those of an
  // earlier one.
  int create(ReferenceCreateOptions options) {
    out.clear();
    err.clear();
    return run_reference_create(options, services);
  }
};

// The four requests build on each other, each making the next version of "bracket": scans, more
// scans, limits alone, then files. Their order fixes the version numbers and part counts expected
// below.
TEST_F(StationFixture, ReferencesGetANewVersionForNewPartsMorePartsOrNewLimits) {
  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.scans = 5; })), 0) << err;
  EXPECT_TRUE(out.starts_with("made bracket@1  ")) << out;
  const station::Reference first = *history.reference({"bracket", 1});
  EXPECT_EQ(first.part_count, 5);

  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.scans = 3, o.add = true; })), 0) << err;  // pooled with the first five
  EXPECT_EQ(history.reference({"bracket", 2})->part_count, 8);

  // No parts are given, so the eight of version 2 are taken over with their area figures, and only
  // the two limits named here change.
  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.limits.tolerance_percent = 8.0F, o.limits.max_outside = 10; })), 0) << err;
  const station::Reference limits_only = *history.reference({"bracket", 3});
  EXPECT_EQ(limits_only.part_count, 8);
  EXPECT_EQ(limits_only.area, history.reference({"bracket", 2})->area);
  EXPECT_EQ(limits_only.limits.area_tolerance_percent, 8.0F);
  EXPECT_EQ(limits_only.limits.max_outside, 10);
  EXPECT_EQ(limits_only.limits.spreads, 3.0F);  // the rest as they were

  ASSERT_EQ(create(reference_options("bracket", [&](auto& o) { o.files = {put_part("a.dat", sim::PartKind::kGood), put_part("b.dat", sim::PartKind::kGood)}; })), 0) << err;
  // Version 0 asks the store for the newest version, which the next check shows to be 4.
  const station::Reference from_files = *history.reference({"bracket", 0});
  EXPECT_EQ(from_files.version, 4);
  EXPECT_EQ(from_files.part_count, 2);  // these parts alone
  EXPECT_EQ(from_files.limits.area_tolerance_percent, 8.0F);  // the limits of the newest version
}

TEST_F(StationFixture, ARecordingGivesTheFramesThatShowAPart) {
  // Five frames are recorded, two of them all zeros, so three parts are expected in the reference.
  std::string recording = recording_header() + "\n";
  for (const RawFrame& frame : {line.part(sim::PartKind::kGood), RawFrame{}, line.part(sim::PartKind::kGood),
                                line.part(sim::PartKind::kGood), RawFrame{}}) {
    recording += recording_line({clock.local_now(), frame}) + "\n";
  }
  files.files["line.csv"] = recording;
  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.recording = "line.csv"; })), 0) << err;
  EXPECT_EQ(history.reference({"bracket", 1})->part_count, 3);  // the empty pad between parts left out
  files.files["empty.csv"] = recording_header() + "\n" + recording_line({clock.local_now(), RawFrame{}}) + "\n";
  // This recording reads without error but holds only an empty frame, so the refusal is a failure
  // of the file, status 3, and not bad usage, status 2.
  EXPECT_EQ(create(reference_options("bracket", [](auto& o) { o.recording = "empty.csv"; })), 3);
  EXPECT_NE(err.find("empty.csv: no frame of the recording shows a part"), std::string::npos) << err;
}

// Goes through requests that must fail, each with its status and a piece of its message. Status 2
// stands for a request that makes no sense, 3 for a file that cannot be used.
TEST_F(StationFixture, ReferenceRequestsThatCannotBeAreRefusedWithoutAVersion) {
  put_part("a.dat", sim::PartKind::kGood);
  files.files["empty.dat"] = frame_file_for([](int, int) { return 0.0F; });
  // Rows 1 to 4 hold 1.5, which is not a whole number and so no value a sensor could send.
  files.files["half.dat"] = frame_file_for([](int row, int) { return row < 5 ? 1.5F : 0.0F; });
  // The faulty files stand after the good a.dat, so these cases also show that one bad file
  // refuses the whole request. The --add case relies on the history being empty, since there is
  // then no version to add to.
  struct Case {
    Change change;
    int status;
    std::string told;
  } cases[] = {
      {[](auto&) {}, 2, "give the good parts"},
      {[](auto& o) { o.files = {"a.dat"}, o.scans = 2; }, 2, "one of them"},
      {[](auto& o) { o.files = {"a.dat"}, o.add = true; }, 2, "--add needs a reference"},
      {[](auto& o) { o.files = {"a.dat", "empty.dat"}; }, 3, "empty.dat"},
      {[](auto& o) { o.files = {"a.dat", "half.dat"}; }, 3, "half.dat"},
      {[](auto& o) { o.files = {"a.dat", "missing.dat"}; }, 3, "missing.dat"},
      {[](auto& o) { o.files = {"a.dat"}; }, 2, "at least 2 good parts"},
      {[](auto& o) { o.scans = 0; }, 2, "--scan takes 1 to 10000"},
      {[](auto& o) { o.scans = 2, o.limits.tolerance_percent = -5.0F; }, 2, "tolerance"},
      {[](auto& o) { o.scans = 2, o.name = "../etc"; }, 2, "no reference name"},
  };
  for (const Case& c : cases) {
    // All cases share one history, so a version stored by mistake would also be there for the
    // cases after it.
    EXPECT_EQ(create(reference_options("bracket", c.change)), c.status) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    EXPECT_TRUE(err.starts_with("pelm reference: ")) << err;
  }
  // Checked once after the loop: a version left behind by any of the cases would show here.
  EXPECT_TRUE(history.stored_references.empty());
}

TEST_F(StationFixture, AnExportedReferenceImportsAsItWasAndADamagedOneIsRefused) {
  ASSERT_EQ(create(reference_options("arm", [](auto& o) { o.scans = 4, o.limits.tolerance_percent = 6.5F; })), 0);
  ASSERT_EQ(run_reference_export("arm@1", "arm.json", services), 0) << err;
  // A second, empty history stands for another station. It shares the file system, through which
  // the exported file passes, and the text callbacks, so its messages land in the same `out` and
  // `err`.
  testing::FakeHistoryStore other;
  StationServices there{files, other, clock, uids, services.scan, services.write_file, "line2", services.text};
  ASSERT_EQ(run_reference_import("arm.json", there), 0) << err;
  // Compares the references as wholes, so figures and limits have to survive the way through the
  // file, not just the name and version.
  EXPECT_EQ(other.reference({"arm", 1}), history.reference({"arm", 1}));
  // Only the first 300 characters are kept, so the file breaks off before its end.
  files.files["bad.json"] = files.files["arm.json"].substr(0, 300);
  err.clear();
  EXPECT_EQ(run_reference_import("bad.json", there), 3);
  EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
  // The one reference is that of the first import; the refused file added none.
  EXPECT_EQ(other.stored_references.size(), 1U);
}

TEST_F(StationFixture, AnInspectionIsToldOnlyOnceItIsStored) {
  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.scans = 5; })), 0);
  out.clear();
  // Makes the next store fail. The scan and the decision come before it, so a verdict printed too
  // early would show up in `out`.
  history.fail_next = true;
  EXPECT_EQ(run_inspect(inspect_options(), services), 3);
  EXPECT_EQ(out, "");  // no verdict without its record
  EXPECT_NE(err.find("disk full"), std::string::npos) << err;
  EXPECT_TRUE(history.stored_inspections.empty());

  put_part("twisted.dat", sim::PartKind::kTwisted);
  EXPECT_EQ(run_inspect(inspect_options("twisted.dat", "S-1"), services), 1);
  ASSERT_EQ(history.stored_inspections.size(), 1U);
  // The number is 1 although an inspection was tried before: the one that could not be stored used
  // none up.
  EXPECT_TRUE(out.starts_with("FAIL  part S-1  bracket@1  inspection 1\n")) << out;
  EXPECT_NE(out.find("\n  edge angle "), std::string::npos) << out;
  err.clear();
  // The blank in the part id breaks the rule for labels, so this is bad usage although the file
  // itself is fine.
  EXPECT_EQ(run_inspect(inspect_options("twisted.dat", "S 2"), services), 2);
  EXPECT_NE(err.find("a part id must be"), std::string::npos) << err;
}

TEST_F(StationFixture, HistoryListsAsCsvWithItsReasonsQuotedAndStatsAgainstTheLimits) {
  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.scans = 5; })), 0);
  put_part("thin.dat", sim::PartKind::kTooLittleContact);
  // Four parts from the line and one thin part make five inspections, of which four are expected
  // to pass; the statistics below count on that.
  for (int i = 0; i < 4; ++i) run_inspect(inspect_options(), services);
  run_inspect(inspect_options("thin.dat"), services);
  out.clear();
  ASSERT_EQ(run_history(history_options([](auto& o) { o.csv = true; }), services), 0) << err;
  EXPECT_TRUE(out.starts_with("id,uid,time,station,part_id,reference,")) << out;
  EXPECT_NE(out.find(",fail,"), std::string::npos);
  EXPECT_NE(out.find(",\"contact area "), std::string::npos) << "a reason holds commas: quoted\n" << out;
  EXPECT_NE(out.find(",reasons,total_force_n,peak_kpa,centre_row,centre_col,calibration\n"), std::string::npos) << out;
  EXPECT_NE(out.find(",,,,,\n"), std::string::npos) << "no calibration: its columns empty\n" << out;

  // A calibrated part fills them.
  history.stored_inspections[0].force = station::PartForce{41.5F, 96.25F, 8.5F, 4.75F, "0123456789abcdef"};
  out.clear();
  ASSERT_EQ(run_history(history_options([](auto& o) { o.csv = true; }), services), 0) << err;
  EXPECT_NE(out.find(",41.5,96.25,8.5,4.75,0123456789abcdef\n"), std::string::npos) << out;

  out.clear();
  ASSERT_EQ(run_history(history_options([](auto& o) { o.stats = true, o.csv = true; }), services), 0) << err;
  // The expected row is worked out from the same store and reference instead of being written
  // down, so only the counts are fixed here: 5 inspected, 4 passed, 4 / 5 = 80.0 percent.
  const std::vector<station::VersionStats> stats = history.stats({});
  ASSERT_EQ(stats.size(), 1U);
  const station::Capability capability = *station::capability(stats[0], *history.reference({"bracket", 1}));
  char expected[200];
  std::snprintf(expected, sizeof expected, "bracket@1,5,4,80.0,%.4f,%.4f,", stats[0].area.mean, stats[0].area.spread);
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  std::snprintf(expected, sizeof expected, ",%.2f,%.2f\n", capability.cp, capability.cpk);
  // The two capability figures must be the last columns of the last row, so the whole end of the
  // text is compared.
  EXPECT_TRUE(out.ends_with(expected)) << out << expected;

  ASSERT_EQ(run_history(history_options([](auto& o) { o.plot = "chart.png"; }), services), 0) << err;
  ASSERT_EQ(written.size(), 1U);
  EXPECT_EQ(written[0].first, "chart.png");
  err.clear();
  // No inspection belongs to a reference of this name, so there are no points to draw, and the
  // command answers with status 2 instead of an empty chart.
  EXPECT_EQ(run_history(history_options([](auto& o) { o.reference = "nothing", o.plot = "none.png"; }), services), 2);
  EXPECT_NE(err.find("nothing to plot"), std::string::npos) << err;
}

TEST_F(StationFixture, ThePlantsHistoryListsAsAStationsButForWhatThePlantDoesNotKeep) {
  ASSERT_EQ(create(reference_options("bracket", [](auto& o) { o.scans = 5; })), 0);
  run_inspect(inspect_options(), services);
  // Runs one listing as the plant and returns a copy of its text, so that `csv` and `json` stay
  // whole when the next call clears `out`.
  const auto listed = [&](const std::function<void(HistoryOptions&)>& change) {
    out.clear();
    err.clear();
    EXPECT_EQ(run_history(history_options([&](auto& o) { o.plant = true, change(o); }), services), 0) << err;
    return out;
  };
  // A plant's copy from a station that sent no count of elements outside:
  // none is made up.
  ASSERT_EQ(history.stored_inspections.size(), 1U);
  // Takes the count away from the stored inspection itself, as the one made above has it.
  history.stored_inspections[0].outside_elements.reset();
  const std::string csv = listed([](auto& o) { o.csv = true; });
  EXPECT_NE(csv.find(",pass,"), std::string::npos) << csv;
  EXPECT_TRUE(csv.ends_with(",,\n")) << csv;
  const std::string json = listed([](auto& o) { o.json = true; });
  EXPECT_NE(json.find("\"outside_elements\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"station\": \"line1\""), std::string::npos) << json;
  // The plain listing has to name the station too, since a plant's history may hold parts from
  // several.
  EXPECT_NE(listed([](auto&) {}).find("  line1  "), std::string::npos);

  // Both options need the references, which the plant's history lacks, so each is refused by
  // itself with status 2.
  for (const auto& change : std::vector<std::function<void(HistoryOptions&)>>{
           [](auto& o) { o.stats = true; }, [](auto& o) { o.plot = "chart.png"; }}) {
    err.clear();
    EXPECT_EQ(run_history(history_options([&](auto& o) { o.plant = true, change(o); }), services), 2);
    EXPECT_NE(err.find("only a station's history keeps"), std::string::npos) << err;
  }
  // The refused plot must not have left a picture behind.
  EXPECT_TRUE(written.empty());
}

}  // namespace
}  // namespace pelm
