// The inspection station's commands as a QA engineer runs them, against
// build/pelm-sensor's simulated line: a reference of five good parts, a
// sixth good part and each kind of bad one, the history, its stats and
// chart, a replay, and a reference carried to another history.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/binary_file.h"
#include "picture/png_file.h"
#include "sim/line_frames.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;
using sim::PartKind;
using testing::ProgramRun;
using testing::SensorProgram;

// Runs the built pelm program as a user would and judges it by its exit status, its two output
// streams and the files it leaves. The fixture gives each test its own folder, which is also the
// working folder of every pelm run, so relative names such as arm.json or chart.png meet there and
// the commands of one test build on one history. A simulated sensor tells its device path on its
// first output line, and that path has to be read before a command can be given --port. Small
// helpers cut the printed text into reasons and headlines for the checks.
class StationCommands : public ::testing::Test {
 protected:
  ProgramRun pelm(const std::vector<std::string>& args) const {
    return testing::run_program("pelm", args, folder_.path().string());
  }
  std::string path(const std::string& name) const { return folder_.file(name); }

  testing::TempFolder folder_{"pelm-station"};
};

// The lines of `text` that `keep` keeps, as `keep` gives them back.
template <class Keep>
std::vector<std::string> lines_of(const std::string& text, Keep keep) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further newline find() gives npos, which min() turns into the end of the text, so
    // an unfinished last line still counts. "a\nb" gives "a" and "b"; "a\n" gives only "a", since
    // start is then 2, the size, and the loop ends.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (std::optional<std::string> kept = keep(text.substr(start, end - start))) lines.push_back(*kept);
    start = end + 1;
  }
  return lines;
}

// The lines of `text` that start with two spaces: an inspection's reasons.
std::vector<std::string> reasons_in(const std::string& text) {
  return lines_of(text, [](const std::string& line) {
    // The indent is cut off so that a check can match a reason from its first word.
    return line.starts_with("  ") ? std::optional(line.substr(2)) : std::nullopt;
  });
}

// The headlines of a run's outcomes: "PASS  part S-0099  bracket@1 ...".
std::vector<std::string> headlines_in(const std::string& text) {
  return lines_of(text, [](const std::string& line) {
    return line.starts_with("PASS  ") || line.starts_with("FAIL  ") ? std::optional(line) : std::nullopt;
  });
}

// False for an empty list, so a check that a reason is absent also holds when there are no reasons
// at all.
bool any_starts_with(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
}

TEST_F(StationCommands, FiveGoodPartsMakeAReferenceThatPassesTheSixthAndFailsEachBadKindWithItsReason) {
  SensorProgram good_line({"--fast", "--line", "--seed", "7"});
  const std::string good_device = good_line.first_line();
  // rfind() from position 0 can match only at the very start, so this asks for a path under /dev/
  // and ends the test before anything else is passed on as a port.
  ASSERT_EQ(good_device.rfind("/dev/", 0), 0U) << good_device;

  ProgramRun run = pelm({"reference", "create", "bracket", "--scan", "5", "--port", good_device});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("made bracket@1  ")) << run.out;
  EXPECT_NE(run.out.find("  5 parts  "), std::string::npos) << run.out;

  // The station and part id given here are looked for again in the history's CSV further down.
  run = pelm({"inspect", "--reference", "bracket", "--port", good_device, "--part-id", "S-6", "--station", "cell-7"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The five scans that made the reference are not counted as inspections, so this one is number
  // 1.
  EXPECT_TRUE(run.out.starts_with("PASS  part S-6  bracket@1  inspection 1\n")) << run.out;
  EXPECT_TRUE(reasons_in(run.out).empty()) << run.out;

  // A line of bad parts only; the test knows each part's kind from the
  // same seed.
  SensorProgram bad_line({"--fast", "--line", "--defects", "1", "--seed", "8"});
  const std::string bad_device = bad_line.first_line();
  // Same seed and defect rate as the sensor program, so this generator makes the same parts in the
  // same order. It has to advance exactly once for each pelm inspect; one step more or less and
  // the kinds would no longer belong to the parts inspected.
  sim::LineFrames kinds(8, {.defect_rate = 1.0});
  std::map<PartKind, int> seen;
  for (int part = 0; part < 12; ++part) {
    kinds.next();
    const PartKind kind = kinds.last_kind();
    run = pelm({"inspect", "--reference", "bracket@1", "--port", bad_device});
    SCOPED_TRACE(run.out);
    // Status 1 is a fail verdict, as 0 is a pass; a scan that breaks off gives 3 instead.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.out.starts_with("FAIL  part ")) << run.out;
    const std::vector<std::string> reasons = reasons_in(run.out);
    switch (kind) {
      case PartKind::kTooLittleContact:
        EXPECT_TRUE(any_starts_with(reasons, "contact area ")) << "too little contact";
        EXPECT_NE(run.out.find("% below the reference's "), std::string::npos);
        break;
      case PartKind::kMissingRegion:
        // Enough contact is left for the area to stay within its limit, so the fault must show in
        // the elements alone, as the first reason.
        EXPECT_FALSE(any_starts_with(reasons, "contact area ")) << "a missing region, its area within tolerance";
        ASSERT_FALSE(reasons.empty());
        EXPECT_NE(reasons.front().find(" elements outside 3 spreads (rows "), std::string::npos);
        break;
      case PartKind::kTwisted:
        EXPECT_TRUE(any_starts_with(reasons, "edge angle ")) << "twisted";
        EXPECT_NE(run.out.find(", limit \u00b13\u00b0"), std::string::npos);
        break;
      case PartKind::kGood:
        ADD_FAILURE() << "a good part on a line of defects only";
    }
    ++seen[kind];
  }
  // The map holds one key for each kind met, so 3 means that the twelve parts covered every bad
  // case above.
  EXPECT_EQ(seen.size(), 3U) << "each bad kind came along";
  EXPECT_TRUE(fs::exists(path("pelm.db")));

  // Every inspection is in the history, with the frame the sensor sent.
  run = pelm({"history", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // One good and twelve bad inspections make 13 lines, and the JSON listing has two more around
  // them.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 13 + 2) << run.out;
  EXPECT_NE(run.out.find("\"part_id\": \"S-6\""), std::string::npos);
  run = pelm({"history", "--verdict", "pass", "--csv"});
  EXPECT_NE(run.out.find(",cell-7,S-6,bracket,1,"), std::string::npos) << run.out;
  run = pelm({"history", "--verdict", "fail", "--csv"});
  // The header line and the twelve fails.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 12) << run.out;
  run = pelm({"history", "--stats"});
  EXPECT_EQ(run.status, 0) << run.err;
  // 13 inspections with 1 pass: 1 / 13 is 0.0769, shown as 7.7 %. The leading newline ties the
  // match to the start of a row.
  EXPECT_NE(run.out.find("\nbracket@1  13  1  7.7 %  "), std::string::npos) << run.out;

  run = pelm({"history", "--plot", "chart.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto png = read_binary_file(path("chart.png"), kAnyPicture);
  // The picture has to be there before it is dereferenced for decoding.
  ASSERT_TRUE(png);
  const Image chart = decode_png(*png);
  EXPECT_EQ(chart.width(), 1200);
  EXPECT_EQ(chart.height(), 600);

  // The first fail, decided again against a version that allows anything.
  run = pelm({"reference", "create", "bracket", "--tolerance", "90", "--max-outside", "160", "--angle-limit", "60",
              "--offset-limit", "2"});
  EXPECT_TRUE(run.out.starts_with("made bracket@2  ")) << run.out << run.err;
  // Inspection 1 was the good part S-6, so 2 is the first from the bad line. Status 0 is the new
  // verdict against @2, while the text still names the old fail against @1.
  run = pelm({"replay-inspection", "2", "--reference", "bracket@2"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("replay of inspection 2 (fail against bracket@1)"), std::string::npos) << run.out;
  run = pelm({"history", "--stats"});
  // A header and the row of bracket@1; a stored replay would have added a row for bracket@2.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << "the replay stored nothing: " << run.out;

  EXPECT_EQ(good_line.stop_and_wait(SIGTERM), 0);
  EXPECT_EQ(bad_line.stop_and_wait(SIGTERM), 0);
}

TEST_F(StationCommands, AReferenceTravelsToAnotherHistoryAsItWas) {
  SensorProgram line({"--fast", "--line", "--seed", "3"});
  const std::string device = line.first_line();
  ProgramRun run = pelm({"reference", "create", "arm", "--scan", "4", "--port", device, "--tolerance", "7.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = pelm({"reference", "export", "arm", "-o", "arm.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = pelm({"reference", "import", "arm.json", "--db", "other.db"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Both names are told: the version it got in the new history and the one it had in the old.
  EXPECT_EQ(run.out, "imported arm@1 (exported as arm@1)\n");
  run = pelm({"reference", "import", "arm.json", "--db", "other.db"});
  // The same file a second time makes no arm@2; the version already there is named instead.
  EXPECT_EQ(run.out, "already there as arm@1\n");
  // The whole JSON text of both histories is compared, so a printed field that changed on the way
  // would show.
  EXPECT_EQ(pelm({"reference", "show", "arm", "--json", "--db", "other.db"}).out, pelm({"reference", "show", "arm", "--json"}).out);
  EXPECT_EQ(line.stop_and_wait(SIGTERM), 0);
}

TEST_F(StationCommands, ACountedRunInspectsEachPartOnItsOwnScanAndEndsAtTheFirstScanThatFails) {
  SensorProgram good_line({"--fast", "--line", "--seed", "7"});
  const std::string good_device = good_line.first_line();
  ASSERT_EQ(pelm({"reference", "create", "bracket", "--scan", "5", "--port", good_device}).status, 0);

  ProgramRun run = pelm({"inspect", "--reference", "bracket", "--port", good_device, "--count", "3", "--part-id", "S-0099"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The part id counts up from the one given and keeps its width where it can: S-0099, S-0100,
  // S-0101.
  EXPECT_EQ(headlines_in(run.out), (std::vector<std::string>{"PASS  part S-0099  bracket@1  inspection 1",
                                                             "PASS  part S-0100  bracket@1  inspection 2",
                                                             "PASS  part S-0101  bracket@1  inspection 3"}));

  // One bad part among good ones fails the run; every part is stored.
  SensorProgram mixed_line({"--fast", "--line", "--defects", "0.5", "--seed", "8"});
  // The fixed seed makes the mix repeatable, so both verdicts can be expected among the eight
  // parts.
  run = pelm({"inspect", "--reference", "bracket", "--port", mixed_line.first_line(), "--count", "8", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 8) << "one JSON object a line";
  EXPECT_NE(run.out.find("\"verdict\": \"fail\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"verdict\": \"pass\""), std::string::npos) << run.out;

  // A line that goes dead after a few frames: the parts before are stored
  // and told, then the scan's error ends the run.
  SensorProgram dying_line({"--fast", "--line", "--seed", "9", "--hangup-after", "480"});
  run = pelm({"inspect", "--reference", "bracket", "--port", dying_line.first_line(), "--count", "5", "--timeout", "1"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("pelm inspect: lost the line"), std::string::npos) << run.err;
  // How many parts get through before the line dies is left open, from 1 to 4; the count told here
  // is carried into the check of the history below.
  const std::size_t told = headlines_in(run.out).size();
  EXPECT_GE(told, 1U) << run.out;
  EXPECT_LT(told, 5U) << run.out;
  const std::string csv = pelm({"history", "--csv"}).out;
  // The header, 3 parts of the first run, 8 of the mixed one and those told by the broken one: a
  // part told but not stored, or stored but not told, would upset the sum.
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), 1 + 3 + 8 + told) << csv;
}

TEST_F(StationCommands, WrongRequestsAreToldAndStoreNothing) {
  struct Case {
    std::vector<std::string> args;
    // 2 where the request is refused as it is written, 3 where it fails on what it names, such as
    // an unknown reference, a missing inspection or a file without contact.
    int status;
    std::string told;
  } cases[] = {
      {{"inspect", "part.dat"}, 2, "--reference"},
      {{"inspect", "--reference", "nothing", "part.dat"}, 3, "no reference nothing"},
      {{"reference", "create", "bracket", "part.dat"}, 2, "at least 2 good parts"},
      {{"reference", "create", "bracket", "empty.dat", "part.dat"}, 3, "empty.dat"},
      {{"reference", "create", "no good", "part.dat", "part.dat"}, 2, "no reference name"},
      {{"reference", "make"}, 2, "reference takes one of"},
      {{"history", "--since", "yesterday"}, 2, "--since needs a date"},
      {{"inspect", "--reference", "bracket", "--station", "two words", "part.dat"}, 2, "a station name"},
      {{"history", "--db", "no-folder/pelm.db"}, 3, "no-folder/pelm.db"},
      {{"replay-inspection", "99", "--reference", "bracket"}, 3, "no inspection 99"},
      {{"inspect", "--reference", "bracket", "--count", "0", "--simulate"}, 2, "--count needs a number of parts from 1"},
      {{"inspect", "--reference", "bracket", "--count", "1000001", "--simulate"}, 2, "--count needs a number of parts"},
      {{"inspect", "--reference", "bracket", "--count", "two", "--simulate"}, 2, "--count needs a number of parts"},
      {{"inspect", "--reference", "bracket", "--count", "2", "part.dat"}, 2, "--count scans its parts"},
  };
  std::string part, empty;
  for (int i = 0; i < 160; ++i) {
    // 160 values, one a line: the first 70 are 20 and the other 90 are 0, which makes a part with
    // contact, while the other file is 0 throughout.
    part += i < 70 ? " 20 \r\n" : " 0 \r\n";
    empty += " 0 \r\n";
  }
  // Written before the loop, into the folder pelm runs in, because the cases name both files by
  // relative path.
  std::ofstream(path("part.dat"), std::ios::binary) << part;
  std::ofstream(path("empty.dat"), std::ios::binary) << empty;
  for (const Case& c : cases) {
    const ProgramRun run = pelm(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    // A refused request explains itself on the error stream only.
    EXPECT_EQ(run.out, "") << c.args[0];
  }
  // The first newline is also the last character, so the listing is a single line.
  EXPECT_EQ(pelm({"history", "--csv"}).out.find('\n'), pelm({"history", "--csv"}).out.size() - 1) << "only the header";
}

}  // namespace
}  // namespace pelm
