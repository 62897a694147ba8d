// The commands of build/pelm run as a script runs them, against
// build/pelm-sensor: their output, their files and their exit statuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/binary_file.h"
#include "picture/png_file.h"
#include "storage/recording.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::SensorProgram;

// A part that presses the first `count` cells in sensor order.
std::string part_file(int count) {
  // Rows and columns count from 1, ten cells to a row: a count of 50 fills rows 1 to 5, and 51
  // adds row 6, column 1.
  return frame_file_for([=](int row, int col) { return (row - 1) * 10 + col <= count ? 9.0F : 0.0F; });
}

// Each test gets a new temporary folder, and pelm runs in it, so the relative names in the
// arguments and the names given to put() and bytes_of() mean the same files.
class PelmCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-commands-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and folder_ can be taken from it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The two parts differ by one cell in 50, which is 2 percent of the good area: a tolerance of
    // 1 must refuse the new part and one of 5 must accept it.
    put("good.dat", part_file(50));
    put("new.dat", part_file(51));
  }
  void TearDown() override { fs::remove_all(folder_); }

  void put(const std::string& name, const std::string& text) const {
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before a command reads it.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::string bytes_of(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a scan that wrote nothing fails
    // the comparison with its expected text.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  ProgramRun pelm(const std::vector<std::string>& args) const {
    return testing::run_program("pelm", args, folder_.string());
  }

  fs::path folder_;
};

// Each run of pelm takes the sensor's next frame, so the order of the four runs matters: good,
// new, good, new. A run added between them would change the part that the later ones see.
TEST_F(PelmCommands, ScanCompareAndEdgeWithASensor) {
  // The sensor sends the good part, then the new one, in turn.
  SensorProgram sensor({"--fast", "--replay", (folder_ / "good.dat").string(), (folder_ / "new.dat").string()});
  const std::string device = sensor.first_line();
  // Every later command needs this name, so the test stops here if the sensor's first line is no
  // device path.
  ASSERT_EQ(device.rfind("/dev/", 0), 0U) << device;

  ProgramRun run = pelm({"scan", "--port", device, "-o", "scanned.dat"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(bytes_of("scanned.dat"), part_file(50));

  // Only the good part is a file here; the part to check comes from the sensor. 51 cells against
  // 50 give .2570911 against .2520501, a difference of 2 percent, within the 5 asked for, which is
  // printed as .05.
  run = pelm({"compare", "scanned.dat", "--tolerance", "5", "--port", device});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "AREA OF GOOD PART: .2520501\n"
            "AREA OF PART TO BE CHECKED: .2570911\n"
            "TOLERANCE: .05\n"
            "THE PART IS WITHIN TOLERANCE\n");

  run = pelm({"scan", "--port=" + device, "--csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Ten nines with nine commas and the CR LF make 21 characters; five more show that the second
  // row starts on a line of its own.
  EXPECT_EQ(run.out.substr(0, 26), "9,9,9,9,9,9,9,9,9,9\r\n9,9,9");

  run = pelm({"edge", "--port", device, "--json"});  // the new part: rows 1..5 pressed, one cell of row 6
  EXPECT_EQ(run.status, 0) << run.err;
  // The first edge row is 6 because of the single cell in row 6, column 1; the others stay at 5.
  // The angle is about the arctangent of a slope of -0.1.
  EXPECT_EQ(run.out, "{\"edge_rows\": [6, 5, 5, 5], \"angle_degrees\": -5.7106094, \"offset_inches\": -0.213}\n");
  EXPECT_EQ(sensor.stop_and_wait(SIGTERM), 0);
}

// Status 1 means that the comparison worked and the part failed it, which a script can tell from
// an error's 2 or 3. The 2 percent difference is over .01 and under .05.
TEST_F(PelmCommands, CompareOfTwoFilesSaysTheVerdictInItsStatus) {
  ProgramRun run = pelm({"compare", "good.dat", "new.dat", "--tolerance", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("THE PART IS NOT WITHIN TOLERANCE\n"), std::string::npos) << run.out;
  run = pelm({"compare", "good.dat", "new.dat", "--tolerance", "5", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "{\"good_area\": 0.2520501, \"new_area\": 0.2570911, \"tolerance\": 0.05, \"within\": true}\n");
}

TEST_F(PelmCommands, TheSimulatedSensorIsForkedForACommandToo) {
  const ProgramRun run = pelm({"scan", "--simulate"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Without --csv the frame comes as 160 lines, not as rows of ten values.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 160);
}

TEST_F(PelmCommands, FailuresNameTheirDeviceOrFileAndLeaveNoFile) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"scan", "--port", "/dev/pelm-no-such-port", "-o", "out.dat"}, "/dev/pelm-no-such-port"},
      {{"compare", "missing.dat", "new.dat", "--tolerance", "5"}, "missing.dat"},
      {{"edge", "short.dat"}, "short.dat"},
      {{"relief", "good.dat", "-o", "no-folder/out.png"}, "no-folder/out.png"},
  };
  // Cut to 100 bytes, the file opens but holds no whole frame, so edge fails on its content and
  // not on its absence.
  put("short.dat", part_file(3).substr(0, 100));
  for (const Case& c : cases) {
    const ProgramRun run = pelm(c.args);
    EXPECT_EQ(run.status, 3) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.err.rfind("pelm: ", 0), 0U) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // The first newline must be the last character, which makes the message exactly one line. For
    // an empty text both sides would be npos and agree; the two checks above rule that out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  // The scan that could not open its port had -o out.dat, and must not have created it.
  EXPECT_FALSE(fs::exists(folder_ / "out.dat"));
}

// Whatever a name given on the command line, or a file, holds, what the
// program prints of it cannot drive the terminal that shows it.
TEST_F(PelmCommands, WhatAFailureQuotesReachesStandardErrorSpeltOut) {
  // An OSC sequence runs from ESC ] to BEL; number 52 is the one by which a program sets a
  // terminal's clipboard.
  const std::string osc52 = "\x1b]52;c;cm0gLXJmIH4=\x07";
  // Three spellings of the control sequence introducer: U+009B in UTF-8, the bare byte 9B, and ESC
  // [. The literal is split after the first because a hex escape would take the following 2 as one
  // more digit.
  const std::string csi = "\xc2\x9b" "2J\x9b" "H\x1b[31m";
  put(csi + ".dat", part_file(3).substr(0, 100));
  const std::vector<std::string> cases[] = {
      {"scan", "--port", "/dev/" + osc52},
      {"edge", csi + ".dat"},
      {"compare", osc52 + ".dat", "--tolerance", "5"},
      {"scan", "--port", "/dev/null", "--timeout", osc52},
      {osc52},
  };
  for (const std::vector<std::string>& args : cases) {
    const ProgramRun run = pelm(args);
    EXPECT_NE(run.status, 0) << args[0];
    EXPECT_NE(run.err.find("\\x1b"), std::string::npos) << run.err;
    for (std::size_t i = 0; i < run.err.size(); ++i) {
      const auto byte = static_cast<unsigned char>(run.err[i]);
      // A byte from 80 to 9F is a control when it stands first, follows C2 (its UTF-8 form) or
      // follows ASCII (a bare byte). After other bytes it may continue a longer character, as both
      // 80 and 99 do in E2 80 99, and is let through.
      const bool c1 = byte >= 0x80 && byte < 0xA0 && (i == 0 || static_cast<unsigned char>(run.err[i - 1]) == 0xC2 ||
                                                      static_cast<unsigned char>(run.err[i - 1]) < 0x80);
      ASSERT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) << "byte " << i << " of " << run.err;
    }
  }
}

TEST_F(PelmCommands, PicturesAreWrittenAsPng) {
  for (const char* command : {"relief", "map"}) {
    const std::string picture = std::string(command) + ".png";
    const ProgramRun run = pelm({command, "good.dat", "-o", picture});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto bytes = read_binary_file((folder_ / picture).string(), kAnyPicture);
    ASSERT_TRUE(bytes.has_value()) << picture;
    // Decoding shows that the file is a whole picture, not merely that something was written under
    // its name.
    const Image image = decode_png(*bytes);
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 400);
  }
}

// "-" and /dev/stdout are standard output, /dev/null nowhere, for every
// command that writes a file; no file of those names is made.
TEST_F(PelmCommands, DashAndDevStdoutAreStandardOutputAndDevNullNowhere) {
  for (const char* output : {"-", "/dev/stdout"}) {
    ProgramRun run = pelm({"record", "--simulate", "-n", "2", "-o", output});
    ASSERT_EQ(run.status, 0) << run.err;
    // The recording parses only if nothing else is mixed into standard output, which is why the
    // summary is expected on standard error.
    EXPECT_EQ(parse_recording(run.out).size(), 2U) << output;
    EXPECT_EQ(run.err, "pelm record: 2 frames recorded to standard output\n");
    run = pelm({"map", "good.dat", "-o", output});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = decode_png(std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
    EXPECT_EQ(image.width(), 640);
    run = pelm({"scan", "--simulate", "-o", output});
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 160) << output;
  }
  // The first element is spelt as a vector to give the braced list its type; the others convert to
  // it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"record", "--simulate", "-n", "1"},
                                               {"scan", "--simulate"},
                                               {"relief", "good.dat"}}) {
    std::vector<std::string> to_nowhere = args;
    to_nowhere.insert(to_nowhere.end(), {"-o", "/dev/null"});
    const ProgramRun run = pelm(to_nowhere);
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
    EXPECT_EQ(run.out, "") << args[0];
  }
  // A recording's HDF5 file, where this pelm is built with HDF5.
  put("rec.csv", pelm({"record", "--simulate", "-n", "2", "-o", "-"}).out);
  ProgramRun run = pelm({"export", "rec.csv", "-o", "-"});
  // Without HDF5 in the build, export can only say so, and the checks on its output are skipped.
  if (run.err.find("built without HDF5") == std::string::npos) {
    EXPECT_EQ(run.status, 0) << run.err;
    // These eight bytes are the signature that opens an HDF5 file.
    EXPECT_EQ(run.out.substr(0, 8), "\x89HDF\r\n\x1a\n");
    EXPECT_EQ(run.err, "pelm export: 2 frames of rec.csv exported to standard output\n");
    run = pelm({"export", "rec.csv", "-o", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(folder_ / "-"));
  // The exact count also catches a stray file under some other name.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 3);  // good.dat, new.dat and rec.csv
}

// The cases are two output formats at once, a comparison with neither a tolerance nor a second
// part, a command after a global option, and an unknown command.
TEST_F(PelmCommands, BadUsageIsStatusTwoWithTheUsage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", "--csv", "--json"},
                                               {"compare", "good.dat"},
                                               {"--simulate", "edge"},
                                               {"frobnicate"}}) {
    const ProgramRun run = pelm(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: pelm"), std::string::npos) << run.err;
  }
}

TEST_F(PelmCommands, PortsEndsWellWithOrWithoutPorts) {
  const ProgramRun run = pelm({"ports"});
  EXPECT_EQ(run.status, 0);
  // The machine running the test may or may not have ports, so either a listing or this exact
  // message passes, with status 0 both times.
  EXPECT_TRUE(!run.out.empty() || run.err == "pelm: no serial ports found\n") << run.err;
}

}  // namespace
}  // namespace pelm
