// Calibration as an operator makes it, against what the simulated pad says
// it is (--print-truth): gains spread over ±20 %, a saturating response and
// noise, from one seed. Frames come from pelm-sensor through pelm record;
// the calibration is made from recordings, and at a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/force_figures.h"
#include "files/posix_file_system.h"
#include "json/json_reader.h"
#include "storage/recording.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/tmux_session.h"

namespace pelm {
namespace {

using testing::ProgramRun;
using testing::SensorProgram;

// Handed to the sensor both when it sends frames and when it prints its truth. The two have to
// agree, or readings of one pad would be held against the figures of another.
constexpr const char* kSeed = "11";
// The terminal test passes this as --frames but looks for "20 frames" spelled out on the screen,
// so a new value means new strings there too.
constexpr int kFrames = 20;

// Each test gets an empty folder, which is the working directory of the pelm runs and the root of
// the PosixFileSystem objects, so a bare name such as cal.json means the same file to both.
class CalibrationE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, hence the clearing before the folder is made.
    folder_ = std::filesystem::path(::testing::TempDir()) / ("pelm_calibration_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  testing::TmuxSession::Setup in_folder_setup() const {
    testing::TmuxSession::Setup setup;
    setup.working_dir = folder_.string();
    return setup;
  }

  // `frames` frames of the pad under `load`, recorded as pelm record does.
  void record(const std::string& load, const std::string& file, int frames = kFrames) {
    // The sensor stays in scope until pelm record has ended, since the recording is taken from the
    // device named on its first output line.
    SensorProgram sensor({"--fast", "--seed", kSeed, "--load", load});
    const std::string device = sensor.first_line();
    const ProgramRun run =
        testing::run_program("pelm", {"record", "--port", device, "-n", std::to_string(frames), "-o", file}, folder_.string());
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // What the pad is under `load`, as it tells it.
  JsonValue truth_of(const std::string& load) {
    const ProgramRun run = testing::run_program("pelm-sensor", {"--seed", kSeed, "--load", load, "--print-truth"}, ".");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(run.status, 0) << run.err;
    // Just one --load is passed, so the first entry is the one asked for.
    return parse_json(run.out).find("loads")->items().at(0);
  }

  // The mean of what each element reads over a recording, under `calibration`.
  PressureFrame mean_reading(const Calibration& calibration, const std::string& file) {
    PosixFileSystem files(folder_.string());
    RecordingReader reader(files, file);
    const PressureMap map(calibration);
    PressureFrame sum{};
    int frames = 0;
    while (const std::optional<RecordedFrame> frame = reader.next()) {
      const PressureFrame p = map.apply(frame->values);
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += p[k];
      ++frames;
    }
    // A recording without frames would give 0/0 here, a NaN that the ASSERT_NEAR on uniform loads
    // rejects.
    for (float& kpa : sum) kpa /= static_cast<float>(frames);
    return sum;
  }

  // Uniform loads at and between the levels, and weights placed about the
  // pad, read under the calibration in `file` against the pad's truth.
  void expect_the_accuracy_asked_for(const std::string& file) {
    PosixFileSystem files(folder_.string());
    const Calibration calibration = read_calibration(files, file);
    EXPECT_EQ(calibration.dead_elements(), 0);
    // The tolerance is a share of the true pressure: 2 % at the three levels the calibrations are
    // made from, 5 % at loads between them. Where the truth is 30 kPa, a reading may be off by 30
    // * 0.05 = 1.5 kPa.
    struct Uniform {
      const char* load;
      double tolerance;
    } uniforms[] = {{"uniform:20", 0.02}, {"uniform:50", 0.02}, {"uniform:100", 0.02},
                    {"uniform:30", 0.05}, {"uniform:65", 0.05}, {"uniform:85", 0.05}};
    for (const Uniform& u : uniforms) {
      SCOPED_TRACE(u.load);
      // The same name serves for every load, so the checks rely on pelm record replacing the file.
      record(u.load, "check.csv");
      // Held by name because truth below is a reference and may reach into it.
      const JsonValue told = truth_of(u.load);
      const std::vector<JsonValue>& truth = told.find("pressure_kpa")->items();
      const PressureFrame read = mean_reading(calibration, "check.csv");
      for (std::size_t k = 0; k < read.size(); ++k) {
        const double kpa = truth[k].as_number();
        // The first element out of tolerance ends the whole function, so the remaining loads and
        // the weights are not tried.
        ASSERT_NEAR(read[k], kpa, kpa * u.tolerance) << "element " << k;
      }
    }
    for (const char* weight : {"weight:10@8.5,5.5,6", "weight:6@4.3,3.6,5", "weight:12@11.6,6.2,7", "weight:3@13.2,7.4,3"}) {
      SCOPED_TRACE(weight);
      record(weight, "check.csv");
      const JsonValue truth = truth_of(weight);
      const ForceFigures figures = force_figures(mean_reading(calibration, "check.csv"));
      const double newtons = truth.find("total_force_n")->as_number();
      // Relative, as for pressure: a true 10 N allows 0.3 N. The centre below has a fixed margin
      // of 0.1 instead, so the demand is the same wherever the weight stands.
      EXPECT_NEAR(figures.total_force_n, newtons, newtons * 0.03);
      // The centre is optional and has to be there before the next lines dereference it.
      ASSERT_TRUE(figures.centre);
      EXPECT_NEAR(figures.centre->row, truth.find("centre")->items()[0].as_number(), 0.1);
      EXPECT_NEAR(figures.centre->col, truth.find("centre")->items()[1].as_number(), 0.1);
    }
  }

  std::filesystem::path folder_;
};

TEST_F(CalibrationE2e, FromRecordingsAtThreeLevels) {
  // Makes level20.csv, level50.csv and level100.csv, the names the --level arguments below pair
  // with their pressures.
  for (const char* kpa : {"20", "50", "100"}) record(std::string("uniform:") + kpa, std::string("level") + kpa + ".csv");
  record("weight:10@8.5,5.5,6", "weight.csv");
  const ProgramRun run = testing::run_program(
      "pelm", {"calibrate", "-o", "cal.json", "--pad", "e2e", "--level", "20=level20.csv", "--level", "50=level50.csv",
               "--level", "100=level100.csv", "--weight", "10=weight.csv"},
      folder_.string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("dead elements: none"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the 10 N weight read"), std::string::npos) << run.out;
  expect_the_accuracy_asked_for("cal.json");
}

TEST_F(CalibrationE2e, AtARealTerminal) {
  if (!testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  // The loads stand in the order the program asks for them. The first is on from the start, so
  // only the second and third need a line of input to the sensor.
  SensorProgram sensor({"--fast", "--seed", kSeed, "--load", "uniform:20", "--load", "uniform:50", "--load", "uniform:100",
                        "--next-load-on-enter"},
                       true);
  const std::string device = sensor.first_line();
  testing::TmuxSession terminal({std::string(PELM_BINARY_DIR) + "/pelm", "calibrate", "-o", "cal.json", "--port", device,
                                 "--frames", std::to_string(kFrames)},
                                in_folder_setup());
  ASSERT_TRUE(terminal.wait_for("PAD NAME?")) << terminal.capture();
  terminal.type("bench pad");
  terminal.press("Enter");
  ASSERT_TRUE(terminal.wait_for("apply 20 kPa over the whole pad, then press Enter")) << terminal.capture();
  EXPECT_NE(terminal.capture().find("Levels: 20, 50, 100 kPa, 20 frames each"), std::string::npos);
  terminal.press("Enter");
  for (const char* next : {"50", "100"}) {
    // The order matters: the prompt for the next level shows that the program has moved on from
    // the last one, the sensor then changes its load, and only after that does Enter ask for
    // frames.
    ASSERT_TRUE(terminal.wait_for(std::string("apply ") + next + " kPa over the whole pad")) << terminal.capture();
    sensor.send_input("\n");  // the operator puts the next load on
    terminal.press("Enter");
  }
  ASSERT_TRUE(terminal.wait_for("press any key to end")) << terminal.capture();
  // Taken before the key press, which ends the program.
  const std::string screen = terminal.capture();
  EXPECT_NE(screen.find("20 kPa: 20 frames, counts"), std::string::npos) << screen;
  EXPECT_NE(screen.find("dead elements: none"), std::string::npos) << screen;
  terminal.press("Space");
  EXPECT_EQ(terminal.wait_exit(), 0);
  PosixFileSystem files(folder_.string());
  EXPECT_EQ(read_calibration(files, "cal.json").pad_name, "bench pad");
  // This starts sensors of its own with the same seed, so the calibration made at the terminal is
  // judged against the same pad.
  expect_the_accuracy_asked_for("cal.json");
}

TEST_F(CalibrationE2e, EscCancelsAtAPromptAndWritesNothing) {
  if (!testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SensorProgram sensor({"--fast", "--seed", kSeed, "--load", "uniform:20"});
  const std::string device = sensor.first_line();
  // With the pad named on the command line, the first prompt awaited is the one for the load, and
  // Escape is pressed there before any Enter.
  testing::TmuxSession terminal({std::string(PELM_BINARY_DIR) + "/pelm", "calibrate", "-o", "cal.json", "--port", device,
                                 "--pad", "p"},
                                in_folder_setup());
  ASSERT_TRUE(terminal.wait_for("apply 20 kPa over the whole pad, then press Enter")) << terminal.capture();
  terminal.press("Escape");
  EXPECT_EQ(terminal.wait_exit(), 1);
  // Looked for only after the program has exited. SetUp emptied the folder, so a cal.json found
  // here would have come from this run.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "cal.json"));
}

}  // namespace
}  // namespace pelm
