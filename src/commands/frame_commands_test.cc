/*
 * Runs the frame commands from a vector of arguments, through the command line parser, to the exit
 * status and the two output texts, on a machine made of fakes. Each test queues sensor replies or
 * stores files first, then calls run and compares what came back and what the fakes recorded.
 * Expected values come either from literal text or from the menu's own functions, run on a second
 * fake machine with the same part, so a command that drifts from the menu fails. State in a
 * machine lasts from one run to the next within a test, so queued replies, stored files and
 * recorded pictures carry over.
 */
#include "commands/frame_commands.h"

#include <gtest/gtest.h>

#include "support/command_lines.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_line_parser.h"
#include "commands/session.h"
#include "fakes/fake_standard_output.h"
#include "fakes/fake_timeline.h"
#include "inspect/compare.h"
#include "inspect/edge.h"
#include "sensor/acquisition.h"
#include "storage/frame_file.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "view/relief.h"

namespace pelm {
namespace {

using CellValue = std::function<std::uint8_t(int row, int col)>;

// A part that presses the first `count` cells in sensor order.
CellValue first_cells(int count, std::uint8_t value = 9) {
  // Cells are numbered from 1 along each row, ten to a row: a count of 53 presses rows 1 to 5 and
  // the first three cells of row 6. The captures are by value, as the lambda is called after this
  // function has returned.
  return [=](int row, int col) { return (row - 1) * 10 + col <= count ? value : 0; };
}

// An edge across the pad: rows up to `last_row(col)` pressed.
CellValue edge_at(const std::function<int(int col)>& last_row) {
  // The capture copies last_row although the parameter is a reference, so the returned function
  // still works when the caller's temporary lambda is gone.
  return [=](int row, int col) { return row <= last_row(col) ? 20 : 0; };
}

// Rows and columns count from 1 and both end values are included, so a CellValue is never asked
// for row or column 0.
Frame frame_of(const CellValue& value) {
  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, value(row, col));
  }
  return frame;
}

// The same text serves as a file for a command to read and as the file a scan is expected to
// write.
std::string stored(const CellValue& value) { return frame_file_text(frame_of(value)); }

// A command line run on the fakes of the program's machine.
struct FakeMachine {
  TestProgram t;
  FakeTimeline timeline;
  // What was drawn, in order of drawing, each with the path asked for, or "(bytes)" when the
  // command took the picture as bytes.
  std::vector<std::pair<Screen, std::string>> pictures;
  std::vector<SerialPortInfo> ports_present;
  // Makes both picture callbacks throw before they record anything, so a failed picture leaves no
  // entry in pictures.
  bool picture_fails = false;
  FakeStandardOutput standard_output;

  // Parses the arguments over the given defaults and runs the command on this machine. When the
  // line holds no command, the expectation on frame_request_of has failed already, and the early
  // return merely keeps the null pointer from being used.
  CommandOutput run(const std::vector<std::string>& args, const Options& defaults = {}) {
    const CommandLine line = parse_command_line(args, defaults);
    Command* command = command_of(line);
    EXPECT_NE(frame_request_of(line), nullptr) << testing::PrintToString(args);
    if (command == nullptr) return {kStatusUsage, "", ""};
    // One timeline serves as both the wall clock and the waits. The lambdas capture this, so they
    // read ports_present and picture_fails as they stand when the command calls them.
    Session session{
        .files = t.files,
        .sensor = t.sensor,
        .trap = t.trap,
        .log = t.log,
        .wall = timeline,
        .waits = timeline,
        .pictures =
            [this](const Screen& screen, const std::string& path) {
              if (picture_fails) throw Error(kPermissionDenied, "cannot write " + path + ": Permission denied");
              pictures.emplace_back(screen, path);
            },
        .picture_bytes =
            [this](const Screen& screen) {
              if (picture_fails) throw Error(kDeviceIoError, "no fonts");
              pictures.emplace_back(screen, "(bytes)");
              // The hex escape ends at P, which is no hex digit, so this string is four bytes
              // long. The standard output cases compare against exactly these bytes.
              return std::string("\x89PNG");
            },
        .ports = [this] { return ports_present; },
        .write_file = {},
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

  // The rows the menu function shows, as a script reads them.
  std::vector<std::string> menu_rows(const std::vector<int>& rows) const {
    std::vector<std::string> texts;
    // Drops the first 39 columns, so that the text begins at column 40 of the screen. A row text
    // shorter than that makes substr throw, which fails the test instead of comparing an empty
    // string.
    for (const int row : rows) texts.push_back(t.row_text(row).substr(39));
    return texts;
  }
};

// Inheriting the machine lets test bodies call run and use its members by name, and gtest builds a
// new one for each test. A test that needs another machine, untouched by its earlier runs,
// declares a FakeMachine of its own.
struct Commands : ::testing::Test, FakeMachine {};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // After the last newline end is npos, and substr cuts the oversized length back to the end of
    // the text. So "a\nb" gives two lines and "a\n" gives one, with no empty line after it; a
    // carriage return stays on its line.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST_F(Commands, ScanTakesOneFrameAsTheStartUpDoesAndWritesItInEachForm) {
  // Row times 16 plus column gives 17 to 26 in row 1 and 33 to 42 in row 2. With the wrap in row
  // 16 all 160 cells still differ, so a swapped or shifted cell shows up.
  const CellValue value = [](int row, int col) { return static_cast<std::uint8_t>(row * 16 + col); };
  const Frame frame = frame_of(value);
  for (int n = 0; n < 5; ++n) t.sensor_replies(value);

  CommandOutput out = run({"scan"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, frame_file_text(frame));
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(t.port.opened, std::vector<std::string>{"COM1"});

  out = run({"scan", "-o", "good.dat"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(t.files.files.at("good.dat"), frame_file_text(frame));

  out = run({"scan", "--csv", "-o", "-"});
  const std::vector<std::string> rows = lines_of(out.out);
  ASSERT_EQ(rows.size(), 16U);
  EXPECT_EQ(rows[0], "17,18,19,20,21,22,23,24,25,26\r");
  EXPECT_EQ(rows[15], "1,2,3,4,5,6,7,8,9,10\r");  // row 16: 256 + col wraps to a byte

  out = run({"scan", "--json", "-o", "frame.json"});
  const std::string json = t.files.files.at("frame.json");
  EXPECT_EQ(json.rfind("{\"frame\": [[17, 18, 19, 20, 21, 22, 23, 24, 25, 26], [33, ", 0), 0U) << json;
  // The tail is 35 characters: 31 for the last row with its brackets, two closing brackets, and
  // the carriage return and newline.
  EXPECT_EQ(json.substr(json.size() - 35), "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]]}\r\n") << json;
}

TEST_F(Commands, AScanRecoversAsTheStartUpDoesOrFailsWithNothingWritten) {
  // A read that fails once is read again at the same byte.
  t.sensor_replies(first_cells(3));
  t.port.fail_read_at[40] = kDeviceIoError;
  CommandOutput out = run({"scan", "-o", "good.dat"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(t.files.files.at("good.dat"), stored(first_cells(3)));

  // A request that cannot be sent starts the scan again from the open.
  FakeMachine restarted;
  restarted.t.sensor_replies(first_cells(7));
  restarted.t.port.fail_write_at[1] = kDeviceIoError;
  out = restarted.run({"scan"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, stored(first_cells(7)));
  // One open for the try whose write fails and one for the try that delivers the frame.
  EXPECT_EQ(restarted.t.port.opens, 2);

  struct Case {
    const char* what;
    std::function<void(FakeSerialPort&)> fault;
  } cases[] = {
      {"the port does not open", [](FakeSerialPort& port) { port.fail_every_open = kDeviceUnavailable; }},
      {"the line goes dead mid-frame", [](FakeSerialPort& port) { port.fail_every_read = kDeviceIoError; }},
  };
  for (const Case& c : cases) {
    // The faults stay set on the port, so each case gets a machine of its own.
    FakeMachine fresh;
    fresh.t.sensor_replies(first_cells(3));
    c.fault(fresh.t.port);
    out = fresh.run({"scan", "-o", "good.dat"});
    EXPECT_EQ(out.status, 3) << c.what;
    EXPECT_EQ(out.out, "") << c.what;
    EXPECT_EQ(out.err.rfind("pelm: COM1: ", 0), 0U) << c.what << ": " << out.err;
    // The first newline must also be the last character. On an empty text both sides would be npos
    // and agree, so it is the prefix check before this one that proves there is a message.
    EXPECT_EQ(out.err.find('\n'), out.err.size() - 1) << c.what;  // one line
    EXPECT_EQ(fresh.t.files.files.count("good.dat"), 0U) << c.what;
    EXPECT_EQ(fresh.t.files.temporaries_left(), 0) << c.what;
  }
}

TEST_F(Commands, AFileThatCannotBeWrittenIsAFailureNamingIt) {
  t.sensor_replies(first_cells(3));
  // The fault comes at the commit, after the scan itself has gone well, so the message has to name
  // the file and not the port.
  t.files.fail_commit = kDiskFull;
  const CommandOutput out = run({"scan", "-o", "good.dat"});
  EXPECT_EQ(out.status, 3);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err.rfind("pelm: good.dat: ", 0), 0U) << out.err;
  EXPECT_EQ(t.files.files.count("good.dat"), 0U);
}

TEST_F(Commands, CompareShowsTheMenusLinesAndSaysTheVerdictInItsStatus) {
  // The contact area grows with the cells pressed: 51 for 50 is 2 percent more and within 5, 53 is
  // 6 percent more and outside. ".15E2" reads as 15, which leaves room for the 10 percent between
  // 10 and 11. With a tolerance of 0 even equal parts fail.
  struct Case {
    int good_cells, new_cells;
    const char* tolerance;
    int status;
  } cases[] = {
      {50, 51, "5", 0},
      {50, 53, "5", 1},
      {50, 50, "0", 1},  // strict on both sides
      {10, 11, ".15E2", 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.good_cells) + "/" + std::to_string(c.new_cells);
    // The menu function on the same parts, for the lines it shows.
    FakeMachine menu;
    // The menu function is given no file name, so its good part has to lie under the fixed name
    // kFrameFileName.
    menu.t.files.files[kFrameFileName] = stored(first_cells(c.good_cells));
    // The menu's functions are called with the sensor already open, whereas the commands open the
    // port themselves.
    menu.t.sensor.open();
    menu.t.sensor_replies(first_cells(c.new_cells));
    menu.t.state.menu_choice = 3.0F;
    menu.t.console.set_cursor(22, 1);
    // compare runs to its end inside one call, so its input is queued beforehand: the tolerance as
    // a line, then one more key.
    menu.t.keys.type_line(c.tolerance);
    menu.t.keys.type("x");
    compare(menu.t.program);

    FakeMachine files;
    files.t.files.files["good.dat"] = stored(first_cells(c.good_cells));
    files.t.files.files["new.dat"] = stored(first_cells(c.new_cells));
    const CommandOutput from_files = files.run({"compare", "good.dat", "new.dat", "--tolerance", c.tolerance});
    EXPECT_EQ(lines_of(from_files.out), menu.menu_rows({5, 7, 9, 11})) << what;
    EXPECT_EQ(from_files.status, c.status) << what;

    // Without NEW, the part to check is scanned.
    FakeMachine scanned;
    scanned.t.files.files["good.dat"] = stored(first_cells(c.good_cells));
    scanned.t.sensor_replies(first_cells(c.new_cells));
    const CommandOutput from_scan = scanned.run({"compare", "good.dat", "--tolerance", c.tolerance});
    EXPECT_EQ(from_scan.out, from_files.out) << what;
    EXPECT_EQ(from_scan.status, c.status) << what;
  }
}

TEST_F(Commands, CompareAndEdgeInJsonHoldEveryBitOfTheValues) {
  t.files.files["good.dat"] = stored(first_cells(50));
  t.files.files["new.dat"] = stored(first_cells(51));
  CommandOutput out = run({"compare", "good.dat", "new.dat", "--tolerance", "5", "--json"});
  EXPECT_EQ(out.out, "{\"good_area\": 0.2520501, \"new_area\": 0.2570911, \"tolerance\": 0.05, \"within\": true}\n");
  EXPECT_EQ(out.status, 0);
  // Each number reads back as the very single computed; the screen has only
  // seven digits of them.
  EXPECT_EQ(std::stof("0.2570911"), contact_area(frame_of(first_cells(51))));
  EXPECT_EQ(std::stof("0.05"), 5.0F / 100.0F);

  // Columns 1 to 5 are pressed down to row 9 and columns 6 to 10 down to row 8. That one-row step
  // is what puts 9 and 8 by turns into edge_rows and tilts the angle.
  t.files.files["part.dat"] = stored(edge_at([](int col) { return col <= 5 ? 9 : 8; }));
  out = run({"edge", "part.dat", "--json"});
  EXPECT_EQ(out.out, "{\"edge_rows\": [9, 8, 9, 8], \"angle_degrees\": -5.7106094, \"offset_inches\": 0.0355}\n");
  const EdgeRows edge{9.0F, 8.0F, 9.0F, 8.0F};
  EXPECT_EQ(std::stof("-5.7106094"), rotation_degrees(edge));
  EXPECT_NE(std::stof("-5.710609"), rotation_degrees(edge));  // what the screen shows is not enough
  EXPECT_EQ(std::stof("0.0355"), centre_offset_inches(edge));
}

TEST_F(Commands, EdgeShowsTheMenusLinesForAFileOrAScan) {
  // Integer division makes a slanted edge in steps: columns 1 and 2 reach row 4, 3 to 5 row 5, 6
  // to 8 row 6, and 9 and 10 row 7.
  const CellValue part = edge_at([](int col) { return 4 + col / 3; });
  FakeMachine menu;
  menu.t.sensor.open();
  menu.t.sensor_replies(part);
  menu.t.state.menu_choice = 4.0F;
  menu.t.keys.type("x");
  measure_edge(menu.t.program);

  t.files.files["part.dat"] = stored(part);
  const CommandOutput from_file = run({"edge", "part.dat"});
  EXPECT_EQ(lines_of(from_file.out), menu.menu_rows({7, 9}));
  EXPECT_EQ(from_file.status, 0);

  t.sensor_replies(part);
  EXPECT_EQ(run({"edge"}).out, from_file.out);
}

TEST_F(Commands, AFrameFileTheMenuWouldTakeAsZerosIsRefusedByLine) {
  t.files.files["good.dat"] = crlf_lines(160, [](int n) { return n == 16 ? "abc" : " 5 "; });
  for (const std::vector<std::string>& args : {std::vector<std::string>{"compare", "good.dat", "--tolerance", "5"},
                                               {"edge", "good.dat"},
                                               {"relief", "good.dat", "-o", "r.png"},
                                               {"map", "good.dat", "-o", "m.png"}}) {
    const CommandOutput out = run(args);
    EXPECT_EQ(out.status, 3) << args[0];
    EXPECT_EQ(out.out, "") << args[0];
    EXPECT_EQ(out.err, "pelm: good.dat line 17: not a number: 'abc'\n") << args[0];
  }
  EXPECT_TRUE(pictures.empty());
  // compare names no second file here and would go on to scan, so zero opens shows that the good
  // part is read and checked before the port is touched.
  EXPECT_EQ(t.port.opens, 0);
}

TEST_F(Commands, PicturesAreDrawnByTheMenusOwnDrawing) {
  const CellValue part = [](int row, int col) { return static_cast<std::uint8_t>((row * col) % 31); };
  t.files.files["good.dat"] = stored(part);
  ASSERT_EQ(run({"relief", "good.dat", "-o", "relief.png"}).status, 0);
  ASSERT_EQ(run({"map", "good.dat", "-o", "out/map.png"}).status, 0);
  ASSERT_EQ(pictures.size(), 2U);

  // The relief alone, on the graphics page: no prompt over it.
  Screen relief;
  Graphics graphics(relief);
  draw_relief(graphics, frame_of(part));
  EXPECT_EQ(pictures[0].second, "relief.png");
  EXPECT_EQ(pictures[0].first.mode, ScreenMode::kGraphics);
  EXPECT_EQ(pictures[0].first.bitmap, relief.bitmap);
  // Without this the comparison of bitmaps would also pass if both were blank.
  EXPECT_GT(relief.bitmap.lit(), 0U);
  for (int row = 1; row <= kTextRows; ++row) EXPECT_EQ(row_text(pictures[0].first.overlay, row), "") << row;

  // The map is the acquisition screen after a scan of that frame.
  FakeMachine menu;
  menu.t.sensor.open();
  menu.t.sensor_replies(part);
  menu.t.state.menu_choice = 3.0F;
  ASSERT_TRUE(acquire(menu.t.program));
  EXPECT_EQ(pictures[1].second, "out/map.png");
  EXPECT_EQ(pictures[1].first.mode, ScreenMode::kText);
  EXPECT_EQ(pictures[1].first.text, menu.t.screen.text);
}

// Standard output and /dev/null are told by name and never asked of the
// file system, which writes regular files only.
TEST_F(Commands, DashAndDevStdoutWriteToStandardOutputAndDevNullNowhere) {
  t.files.files["good.dat"] = stored(first_cells(5));
  for (int n = 0; n < 2; ++n) t.sensor_replies(first_cells(3));
  // These two runs without -o supply the expected text for the cases that name standard output
  // explicitly.
  const std::string frame = run({"scan"}).out;
  const std::string csv = run({"scan", "--csv"}).out;
  const struct {
    std::vector<std::string> args;
    std::string out;  // what standard output holds
  } cases[] = {
      {{"scan", "-o", "-"}, frame},
      {{"scan", "-o", "/dev/stdout", "--csv"}, csv},
      {{"scan", "-o", "/dev/null"}, ""},
      {{"relief", "good.dat", "-o", "-"}, "\x89PNG"},
      {{"map", "good.dat", "-o", "/dev/stdout"}, "\x89PNG"},
      {{"map", "good.dat", "-o", "/dev/null"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const std::size_t pictures_before = pictures.size();
    t.sensor_replies(first_cells(3));
    const CommandOutput out = run(c.args);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, c.out);
    EXPECT_EQ(t.files.files.size(), 1U);  // good.dat alone: no file of that name
    // A picture that goes nowhere is drawn all the same, as bytes.
    if (c.args[0] != "scan") {
      ASSERT_EQ(pictures.size(), pictures_before + 1);
      EXPECT_EQ(pictures.back().second, "(bytes)");
    }
  }
  EXPECT_NE(csv.find(",0,"), std::string::npos);  // the scans took place
}

TEST_F(Commands, APictureThatCannotBeWrittenIsAFailure) {
  t.files.files["good.dat"] = stored(first_cells(5));
  picture_fails = true;
  const CommandOutput out = run({"relief", "good.dat", "-o", "/r.png"});
  EXPECT_EQ(out.status, 3);
  // The text thrown by the callback names the path already, and it comes through unchanged after
  // the program's name.
  EXPECT_EQ(out.err, "pelm: cannot write /r.png: Permission denied\n");
}

TEST_F(Commands, PortsAreListedOneALineUnderAHeaderWithTheConfiguredOneMarked) {
  const std::string header = "DEVICE  BY-ID  DRIVER  VENDOR:PRODUCT  MANUFACTURER  PRODUCT  SERIAL  CONFIGURED\n";
  // Finding no port is no failure: the header still goes to standard output, the remark goes to
  // standard error, and the status is 0.
  CommandOutput out = run({"ports"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, header);
  EXPECT_EQ(out.err, "pelm: no serial ports found\n");

  ports_present.resize(2);
  ports_present[0].device = "/dev/ttyS0";
  ports_present[0].driver = "serial8250";
  ports_present[1].device = "/dev/ttyUSB0";
  ports_present[1].by_id = "/dev/serial/by-id/usb-FTDI-port0";
  ports_present[1].vendor_id = "0403";
  const std::string first = format_port_line(ports_present[0]), second = format_port_line(ports_present[1]);
  // The configured port may match a row by its device or by its by-id path. One that matches
  // neither leaves a dash on both rows and is reported on standard error, again with status 0.
  const struct {
    std::string configured;  // the port of the configuration
    std::string out, err;
  } cases[] = {
      {"/dev/ttyS0", header + first + "  yes\n" + second + "  -\n", ""},
      {"/dev/serial/by-id/usb-FTDI-port0", header + first + "  -\n" + second + "  yes\n", ""},
      {"/dev/ttyUSB1", header + first + "  -\n" + second + "  -\n",
       "pelm: the configured port /dev/ttyUSB1 is not one of them\n"},
  };
  for (const auto& c : cases) {
    // The port arrives through the defaults given to the parser, not through an argument.
    Options configured;
    configured.port = c.configured;
    out = run({"ports"}, configured);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, c.out) << c.configured;
    EXPECT_EQ(out.err, c.err) << c.configured;
  }
}

TEST(CommandTable, OnlyWhatScansNeedsTheSensor) {
  struct Case {
    std::vector<std::string> args;
    bool sensor;
  } cases[] = {
      {{"scan"}, true},
      {{"compare", "a", "--tolerance", "5"}, true},
      {{"compare", "a", "b", "--tolerance", "5", "--simulate"}, false},
      {{"edge"}, true},
      {{"edge", "a", "--simulate"}, false},
      {{"relief", "a", "-o", "b"}, false},
      {{"map", "a", "-o", "b"}, false},
      {{"ports"}, false},
  };
  for (const Case& c : cases) {
    // Nothing is run here: the need is read from the parsed command. The parsed line is a
    // temporary that lasts until the end of the full expression, so the command is questioned
    // within the same statement. Naming a second file takes away compare's need for the sensor,
    // and --simulate does not bring it back.
    EXPECT_EQ(command_of(parse_command_line(c.args))->needs().sensor, c.sensor)
        << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace pelm
