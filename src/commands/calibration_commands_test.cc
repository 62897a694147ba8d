/*
 * Tests calibrate from its command line to the file it writes, and then the commands that use such
 * a file. The CalibrateCommandLine tests stop after parsing and look at the request or the
 * refusal. The CalibrationCommands fixture runs commands on fakes that last for one test, so files
 * written by one step are there for the next. That sets the order inside those tests: recordings
 * first, then calibrate, then scan or plot with the result.
 */
#include "commands/calibration_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "commands/command_line_parser.h"
#include "commands/export_commands.h"
#include "commands/plot_command.h"
#include "commands/session.h"
#include "fakes/fake_standard_output.h"
#include "fakes/fake_timeline.h"
#include "json/json_reader.h"
#include "picture/png_file.h"
#include "storage/recording.h"
#include "support/command_lines.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using Args = std::vector<std::string>;

const CalibrateRequest* calibrate_of(const CommandLine& line) {
  // Null stands both for a line that gave no command and for a command other than calibrate, so
  // the tests assert on it before reading the request.
  const Command* command = command_of(line);
  return command != nullptr ? calibrate_request_of(*command) : nullptr;
}

TEST(CalibrateCommandLine, TakesTheTerminalWayAndTheRecordingsWay) {
  const CommandLine asked = parse_command_line(Args{"calibrate", "-o", "c.json", "--simulate", "--levels", "10,40,80,120",
                                                    "--frames", "12", "--pad", "left"});
  const CalibrateRequest* terminal = calibrate_of(asked);
  ASSERT_NE(terminal, nullptr);
  ASSERT_TRUE(terminal->interactive);
  EXPECT_EQ(terminal->interactive->levels_kpa, (std::vector<float>{10, 40, 80, 120}));
  EXPECT_EQ(terminal->interactive->frames, 12);
  EXPECT_EQ(terminal->interactive->pad_name, "left");
  EXPECT_EQ(terminal->interactive->output, "c.json");
  // The needs follow from the request made while parsing: the terminal way asks for a terminal,
  // and the recordings way further down for neither terminal nor sensor.
  EXPECT_TRUE(command_of(asked)->needs().terminal);
  // Neither --levels nor --frames is given here, so this pins the default levels that the help
  // text promises.
  EXPECT_EQ(calibrate_of(parse_command_line(Args{"calibrate", "-o", "c.json"}))->interactive->levels_kpa,
            (std::vector<float>{20, 50, 100}));

  // The second level has two '=' signs. The first one divides, so the path keeps the other and is
  // 'b=c.csv'.
  const CommandLine recorded = parse_command_line(Args{"calibrate", "-o", "c.json", "--level", "20=a.csv", "--level",
                                                       "50.5=b=c.csv", "--weight", "10=w.csv", "--scale-to-weight"});
  const CalibrateRequest* recordings = calibrate_of(recorded);
  ASSERT_NE(recordings, nullptr);
  ASSERT_TRUE(recordings->recordings);
  ASSERT_EQ(recordings->recordings->levels.size(), 2U);
  EXPECT_EQ(recordings->recordings->levels[1].kpa, 50.5F);
  EXPECT_EQ(recordings->recordings->levels[1].path, "b=c.csv");
  EXPECT_EQ(recordings->recordings->weight->newtons, 10.0F);
  EXPECT_TRUE(recordings->recordings->scale_to_weight);
  EXPECT_FALSE(command_of(recorded)->needs().terminal);
  EXPECT_FALSE(command_of(recorded)->needs().sensor);
}

// pelm.conf's calibration stands in for --calibration, and the option goes
// over it.
TEST(CalibrateCommandLine, TheConfiguredCalibrationIsTheDefault) {
  Options configured;
  configured.calibration = "/home/ann/pad.json";
  // Tries the request of each kind of command in turn and returns the calibration of the one that
  // fits. '(no command)' keeps a line that failed to parse from looking like an empty calibration,
  // which is the right answer for a plain scan.
  const auto calibration_of = [&](const Args& args) -> std::string {
    const CommandLine line = parse_command_line(args, configured);
    if (const CommandRequest* scan = frame_request_of(line)) return scan->calibration;
    if (const LiveOptions* live = live_request_of(line)) return live->calibration;
    if (const RecordOptions* record = record_request_of(line)) return record->calibration;
    const Command* command = command_of(line);
    if (command == nullptr) return "(no command)";
    if (const std::string* exporting = export_calibration_of(*command)) return *exporting;
    const PlotRequest* plot = plot_request_of(*command);
    return plot != nullptr ? plot->calibration : "(no command)";
  };
  EXPECT_EQ(calibration_of({"scan", "--json"}), "/home/ann/pad.json");
  EXPECT_EQ(calibration_of({"scan"}), "");  // the figures come with --json only
  EXPECT_EQ(calibration_of({"live"}), "/home/ann/pad.json");
  EXPECT_EQ(calibration_of({"record", "-o", "r.csv"}), "/home/ann/pad.json");
  EXPECT_EQ(calibration_of({"plot", "r.csv", "-o", "p.png"}), "/home/ann/pad.json");
  EXPECT_EQ(calibration_of({"plot", "r.csv", "-o", "p.png", "--calibration", "other.json"}), "other.json");
  EXPECT_EQ(calibration_of({"live", "--calibration", "other.json"}), "other.json");
  EXPECT_EQ(calibration_of({"export", "r.csv", "-o", "r.h5"}), "/home/ann/pad.json");
  EXPECT_EQ(calibration_of({"export", "r.csv", "-o", "r.h5", "--calibration", "other.json"}), "other.json");
}

TEST(CalibrateCommandLine, RefusesWhatMakesNoCalibration) {
  // The calibrate rows break one rule each, among them a single level, a level without '=',
  // pressures of 0 and x, options of the other way, a weight without levels, a repeated pressure,
  // eleven levels where ten are allowed, and a pad name with an escape character in it.
  const Args bad[] = {
      {"calibrate"},
      {"calibrate", "-o", "-"},
      {"calibrate", "-o", "c.json", "--level", "20=a.csv"},
      {"calibrate", "-o", "c.json", "--level", "20", "--level", "50=b.csv"},
      {"calibrate", "-o", "c.json", "--level", "0=a.csv", "--level", "50=b.csv"},
      {"calibrate", "-o", "c.json", "--level", "x=a.csv", "--level", "50=b.csv"},
      {"calibrate", "-o", "c.json", "--level", "20=a.csv", "--level", "50=b.csv", "--simulate"},
      {"calibrate", "-o", "c.json", "--level", "20=a.csv", "--level", "50=b.csv", "--frames", "3"},
      {"calibrate", "-o", "c.json", "--level", "20=a.csv", "--level", "50=b.csv", "--weight", "-1=w.csv"},
      {"calibrate", "-o", "c.json", "--level", "20=a.csv", "--level", "50=b.csv", "--scale-to-weight"},
      {"calibrate", "-o", "c.json", "--weight", "10=w.csv"},
      {"calibrate", "-o", "c.json", "--levels", "20"},
      {"calibrate", "-o", "c.json", "--levels", "20,20"},
      {"calibrate", "-o", "c.json", "--levels", "1,2,3,4,5,6,7,8,9,10,11"},
      {"calibrate", "-o", "c.json", "--frames", "0"},
      {"calibrate", "-o", "c.json", "--frames", "2.5"},
      {"calibrate", "-o", "c.json", "--pad", "a\x1b[2Jb"},
      {"plot", "-o", "p.png"},
      {"plot", "r.csv"},
      {"plot", "r.csv", "s.csv", "-o", "p.png"},
      {"plot", "r.csv", "-o", "-"},
      {"scan", "--calibration", "c.json"},
      {"live", "--calibration"},
  };
  for (const Args& args : bad) {
    const CommandLine line = parse_command_line(args);
    // get_if gives null if the line was accepted as a command, so a row that wrongly passes fails
    // the test and its words are printed.
    const auto* early = std::get_if<EarlyExit>(&line);
    EXPECT_TRUE(early != nullptr && early->status == kStatusUsage) << testing::PrintToString(args);
  }
}

// The commands on the fakes of the program's machine.
struct CalibrationCommands : ::testing::Test {
  TestProgram t;
  // One timeline serves as both the wall clock and the waits of a session, so a test can compare a
  // written date with local_now.
  FakeTimeline timeline;
  // Pictures arrive here by path through write_file. Recordings and calibrations are kept in
  // t.files instead.
  std::map<std::string, std::vector<std::uint8_t>> saved;
  FakeStandardOutput standard_output;

  CommandOutput run(const Args& args) {
    const CommandLine line = parse_command_line(args);
    Command* command = command_of(line);
    EXPECT_NE(command, nullptr) << testing::PrintToString(args);
    // A function that returns a value cannot use ASSERT, so the null command is noted by EXPECT
    // above and left here before it is dereferenced.
    if (command == nullptr) return {kStatusUsage, "", ""};
    // Made anew for each run over the same fakes, so output starts empty while files stay. The
    // program is null, which suits the recordings way of calibrate but not the interactive one,
    // which dereferences it.
    Session session{
        .files = t.files,
        .sensor = t.sensor,
        .trap = t.trap,
        .log = t.log,
        .wall = timeline,
        .waits = timeline,
        .pictures = {},
        .picture_bytes = {},
        .ports = {},
        .write_file = [this](const std::string& path, std::span<const std::uint8_t> bytes) {
          saved[path].assign(bytes.begin(), bytes.end());
        },
        .host = {},
        .say = {},
        .print = {},
        .standard_output = standard_output,
        .program = nullptr,
        .out = {},
        .err = {},
    };
    return run_on(*command, session);
  }

  // A recording of `frames` frames, every element reading `counts`, a
  // tenth of a second apart.
  void record(const std::string& name, std::uint8_t counts, int frames = 3, const std::string& calibration = {}) {
    RecordingWriter writer(t.files, name, Existing::kReplace, calibration);
    // With frames at 0 the loop writes nothing, which gives a recording without frames. The writer
    // goes out of scope at the end of record, before a command reads the file.
    for (int n = 0; n < frames; ++n) {
      RawFrame raw{};
      raw.fill(counts);
      LocalTime at = timeline.local_now();
      // Frame n is stamped 100 x n milliseconds after the timeline's present time, so 20 frames
      // run from 0 to 1.9 seconds.
      at.utc += std::chrono::milliseconds(100 * n);
      writer.write({at, raw});
    }
  }
};

TEST_F(CalibrationCommands, CalibratesFromRecordingsAndChecksByAWeight) {
  record("20.csv", 40);
  record("50.csv", 80);
  record("w.csv", 60, 4);
  // The levels are given with 50 before 20, and the calibration is expected back in rising order,
  // with its counts to match.
  const CommandOutput out = run({"calibrate", "-o", "c.json", "--level", "50=50.csv", "--level", "20=20.csv",
                                 "--weight", "20=w.csv", "--pad", "bench pad"});
  ASSERT_EQ(out.status, 0) << out.err;
  const Calibration c = read_calibration(t.files, "c.json");
  EXPECT_EQ(c.pad_name, "bench pad");
  EXPECT_EQ(c.levels, (std::vector<CalibrationLevel>{{20, 3}, {50, 3}}));
  // Every element was recorded with the same counts, so one of them is enough to look at.
  EXPECT_EQ(c.elements[9].counts, (std::vector<float>{40, 80}));
  EXPECT_EQ(c.date, timestamp_text(timeline.local_now()));
  ASSERT_TRUE(c.weight);
  // 60 counts is 35 kPa on every element: 160 x 35 x 3.2523 mm² / 1000.
  EXPECT_NEAR(c.weight->measured_n, 18.213F, 1e-3);
  // Without --scale-to-weight the weight is compared and reported, but the scale stays 1.
  EXPECT_EQ(c.scale, 1.0F);
  EXPECT_NE(out.out.find("calibration " + calibration_id(c) + " written to c.json"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("the 20 N weight read 18.21"), std::string::npos) << out.out;

  ASSERT_EQ(run({"calibrate", "-o", "s.json", "--level", "50=50.csv", "--level", "20=20.csv", "--weight", "20=w.csv",
                 "--scale-to-weight"}).status, 0);
  // The scale is the true weight over the measured one: 20 / 18.213 is about 1.098.
  EXPECT_NEAR(read_calibration(t.files, "s.json").scale, 20.0F / 18.213F, 1e-4);
}

TEST_F(CalibrationCommands, TellsARecordingThatMakesNoCalibrationAndWritesNothing) {
  record("20.csv", 40);
  // Text that does not make a recording, put straight into the fake files.
  t.files.files["bad.csv"] = "time,a\n";
  record("empty.csv", 40, 0);
  // Four lines that parse well and fail when run: a missing file, one that cannot be read as a
  // recording, one without frames, and the same pressure written as 20 and 20.0. Hence the failed
  // status and not the usage one.
  for (const Args& args : {Args{"calibrate", "-o", "c.json", "--level", "20=20.csv", "--level", "50=none.csv"},
                           Args{"calibrate", "-o", "c.json", "--level", "20=20.csv", "--level", "50=bad.csv"},
                           Args{"calibrate", "-o", "c.json", "--level", "20=20.csv", "--level", "50=empty.csv"},
                           Args{"calibrate", "-o", "c.json", "--level", "20=20.csv", "--level", "20.0=20.csv"}}) {
    const CommandOutput out = run(args);
    EXPECT_EQ(out.status, kStatusFailed) << testing::PrintToString(args);
    // Searching backwards from position 0 can match at the start alone, so this asks that the
    // message begins with 'pelm'.
    EXPECT_EQ(out.err.rfind("pelm", 0), 0U) << out.err;
    EXPECT_EQ(out.err.find('\n'), out.err.size() - 1) << out.err;  // one line
  }
  EXPECT_EQ(t.files.files.count("c.json"), 0U);
}

TEST_F(CalibrationCommands, ScanGivesTheForceFiguresUnderACalibration) {
  record("20.csv", 40);
  record("50.csv", 80);
  ASSERT_EQ(run({"calibrate", "-o", "c.json", "--level", "20=20.csv", "--level", "50=50.csv"}).status, 0);
  // Two elements pressed: r2c3 at 60 counts (35 kPa), r4c3 at 80 (50 kPa).
  t.sensor_replies([](int row, int col) -> std::uint8_t { return col != 3 ? 0 : row == 2 ? 60 : row == 4 ? 80 : 0; });
  const CommandOutput out = run({"scan", "--json", "--calibration", "c.json"});
  ASSERT_EQ(out.status, 0) << out.err;
  const JsonValue doc = parse_json(out.out);
  ASSERT_EQ(doc.find("pressure_kpa")->items().size(), 160U);
  // Index 12 is row 2, column 3: the list runs row by row with ten columns in each, and (2 - 1) x
  // 10 + (3 - 1) is 12. Its 60 counts lie halfway from 40 to 80, so the pressure is halfway from
  // 20 to 50.
  EXPECT_EQ(doc.find("pressure_kpa")->items()[12].as_number(), 35.0);
  EXPECT_EQ(doc.find("frame")->items()[1].items()[2].as_number(), 60.0);
  // The pressures 35 and 50 add up to 85 kPa. A kPa over a mm² is a thousandth of a newton, so the
  // force is about 0.276 N.
  EXPECT_NEAR(doc.find("total_force_n")->as_number(), 85 * 3.2523 / 1000, 1e-4);
  EXPECT_EQ(doc.find("peak_kpa")->as_number(), 50.0);
  // Elements are numbered from 1, so the peak is in row 4, though the lists above are indexed from
  // 0.
  EXPECT_EQ(doc.find("peak_element")->items()[0].as_number(), 4.0);
  const double down = (35 * 2 + 50 * 4) / 85.0;  // the rows weighted by pressure
  EXPECT_NEAR(doc.find("centre_of_force_element")->items()[0].as_number(), down, 1e-5);
  // Lengths are measured from the first element, hence the minus 1: row 3.176 lies 2.176 steps of
  // 0.071 inch down, about 0.155 inch.
  EXPECT_NEAR(doc.find("centre_of_force_in")->items()[0].as_number(), (down - 1) * 0.071, 1e-6);
  // Both pressed elements are in column 3, two steps across, which is 3.607 mm. One step is 1.8034
  // mm, and its square is the 3.2523 mm² used as an element's area.
  EXPECT_NEAR(doc.find("centre_of_force_mm")->items()[1].as_number(), 2 * 0.071 * 25.4, 1e-5);
  EXPECT_NEAR(doc.find("contact_area_mm2")->as_number(), 2 * 3.2523, 1e-3);
  EXPECT_EQ(doc.find("calibration")->as_string(), calibration_id(read_calibration(t.files, "c.json")));

  // Changes the scale in the file and leaves the rest as written, its id included. The 10 is the
  // length of the text replaced. scan must then fail, name the file and print no figures.
  t.files.files["c.json"].replace(t.files.files["c.json"].find("\"scale\": 1"), 10, "\"scale\": 2");
  const CommandOutput changed = run({"scan", "--json", "--calibration", "c.json"});
  EXPECT_EQ(changed.status, kStatusFailed);
  EXPECT_NE(changed.err.find("c.json"), std::string::npos);
  EXPECT_EQ(changed.out, "");
}

TEST_F(CalibrationCommands, PlotsARecordingUnderAnyCalibrationAndSaysWhichItWasMadeUnder) {
  record("20.csv", 40);
  record("50.csv", 80);
  ASSERT_EQ(run({"calibrate", "-o", "c.json", "--level", "20=20.csv", "--level", "50=50.csv"}).status, 0);
  // The id given here is not that of c.json, so the plot is made under another calibration than
  // the recording was.
  record("rec.csv", 60, 20, "0123456789abcdef");
  const CommandOutput out = run({"plot", "rec.csv", "--calibration", "c.json", "-o", "p.png"});
  ASSERT_EQ(out.status, 0) << out.err;
  // The note goes to standard error while the status stays 0: the difference is told and does not
  // stop the plot.
  EXPECT_NE(out.err.find("recorded under calibration 0123456789abcdef; plotted under "), std::string::npos) << out.err;
  const Image picture = decode_png(saved.at("p.png"));
  // No size is asked for, and the picture comes out at the same 1200 x 600 that png_of has as its
  // defaults.
  EXPECT_EQ(picture.width(), 1200);
  EXPECT_EQ(picture.height(), 600);
  EXPECT_EQ(run({"plot", "rec.csv", "-o", "counts.png"}).status, 0);
  EXPECT_NE(saved.at("counts.png"), saved.at("p.png"));  // counts, not newtons
  // A recording that is not there must be named in the error, and no picture may be written for
  // it.
  const CommandOutput missing = run({"plot", "none.csv", "-o", "x.png"});
  EXPECT_EQ(missing.status, kStatusFailed);
  EXPECT_NE(missing.err.find("none.csv"), std::string::npos);
  EXPECT_EQ(saved.count("x.png"), 0U);
}

}  // namespace
}  // namespace pelm
