// The bash completion of completion/pelm.bash, run in plain bash (without
// the bash-completion package) against a fake /dev and a folder of files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelm {
namespace {

namespace fs = std::filesystem;

// One command line to complete, with the bash function that completes it and the replies it must
// give.
struct Case {
  const char* function;
  const char* words;     // as bash splits them: "=" on its own, a trailing
                         // space for an empty word being completed
  const char* expected;  // the replies, sorted, space-separated
};

// Each case becomes one line of the script's output: its replies, sorted.
std::string script_for(const std::vector<Case>& cases) {
  // _pelm_dev is set after the source line, so it wins over a value set there; being relative, it
  // needs the script to run in the test's folder. read drops a trailing blank, so an empty word is
  // added for it: "pelm --port " becomes pelm, --port and '', with COMP_CWORD 2. With no replies
  // printf still prints one empty line, so each case keeps its line of output.
  std::string script = "source '" PELM_SOURCE_DIR
                       "/completion/pelm.bash'\n"
                       "_pelm_dev=dev\n"
                       "complete_line() {\n"
                       "  local function=$1 line=$2\n"
                       "  read -ra COMP_WORDS <<<\"$line\"\n"
                       "  [[ $line == *' ' ]] && COMP_WORDS+=('')\n"
                       "  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}\n"
                       "  COMPREPLY=()\n"
                       "  $function 2>/dev/null\n"
                       "  printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd ' '\n"
                       "}\n";
  // The words go between single quotes, so a case cannot itself contain one.
  for (const Case& c : cases) script += std::string("complete_line ") + c.function + " '" + c.words + "'\n";
  return script;
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-completion-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ / "dev" / "serial" / "by-id");
    // Plain files serve as nodes, since only their names and places are made here. tty, tty1,
    // tty12 and null are there to be left out: kPorts has none of them.
    for (const char* node : {"tty", "tty1", "tty12", "ttyS0", "ttyUSB0", "null"}) touch("dev/" + std::string(node));
    // A relative link is resolved from its own folder, so two steps up from dev/serial/by-id lead
    // to dev/ttyUSB0.
    fs::create_symlink("../../ttyUSB0", folder_ / "dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0");
    for (const char* file : {"good.dat", "new.dat", "map.png"}) touch(file);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    fs::remove(script_path());
  }
  // Beside the folder, so that it is not one of the files offered.
  fs::path script_path() const { return folder_.string() + ".sh"; }

  // The byte written is of no account, but the parent folder must exist already, because a stream
  // creates none.
  void touch(const std::string& name) { std::ofstream(folder_ / name).put('\n'); }

  // The replies of each case, one line a case.
  std::vector<std::string> complete(const std::vector<Case>& cases) {
    // The temporary stream closes with this statement, so bash finds the script complete.
    std::ofstream(script_path()) << script_for(cases);
    // The cd makes both the relative dev and the file names resolve in the test's folder. The two
    // options keep the startup files of whoever runs the test from changing the result.
    const std::string command = "cd '" + folder_.string() + "' && bash --norc --noprofile '" + script_path().string() + "'";
    FILE* out = ::popen(command.c_str(), "r");
    // An ASSERT cannot be used in a function that returns a value, so a failed popen is recorded
    // here and the checks of out below keep it from being used.
    EXPECT_NE(out, nullptr);
    std::string text;
    char chunk[4096];
    for (std::size_t n; out && (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
    if (out) {
      // pclose gives the shell's wait status, which is 0 only if the script could be run and its
      // last command succeeded.
      EXPECT_EQ(::pclose(out), 0);
    }
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline keeps empty lines, so a case without replies holds its place and the later ones stay
    // matched to their cases.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  void expect_replies(const std::vector<Case>& cases) {
    const std::vector<std::string> replies = complete(cases);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(replies.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(replies[i], cases[i].expected) << cases[i].function << " [" << cases[i].words << "]";
    }
  }

  fs::path folder_;
};

// In sorted order, as the script prints them. The by-id link and the ttyUSB0 it points to are both
// offered.
constexpr const char* kPorts = "dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0 dev/ttyS0 dev/ttyUSB0";

// The first word may be a command or an option. After an option that takes a value only its values
// are offered: ports, fixed words, or files that match what is typed, as --log g gives good.dat.
// Free values such as the timeout's give an empty reply, which must not fall back to commands or
// files.
TEST_F(Completion, PelmCompletesCommandsOptionsAndTheirValues) {
  expect_replies({
      {"_pelm", "pelm ",
       "calibrate collect compare edge export history inspect live map plot ports record reference relief replay-inspection scan station stations"},
      {"_pelm", "pelm re", "record reference relief replay-inspection"},
      {"_pelm", "pelm --", "--display --graphics --help --log --port --simulate --timeout --version"},
      {"_pelm", "pelm --port ", kPorts},  // no virtual consoles, no /dev/tty
      {"_pelm", "pelm --port = ", kPorts},
      {"_pelm", "pelm --port = dev/ttyU", "dev/ttyUSB0"},
      {"_pelm", "pelm compare good.dat --port ", kPorts},
      {"_pelm", "pelm --graphics ", "auto braille kitty sixel"},
      {"_pelm", "pelm --display ", "terminal window"},
      {"_pelm", "pelm --timeout ", ""},
      {"_pelm", "pelm --log g", "good.dat"},
      {"_pelm", "pelm --simulate ", ""},  // no command after an option
  });
}

// Each expected string is the full reply, so an option added to a command has to be added here
// too, at its sorted place. Commands that read frames offer files for their arguments, and compare
// still does so for its second one, while scan, which takes none, offers nothing.
TEST_F(Completion, EachCommandOffersItsOwnOptionsAndFiles) {
  expect_replies({
      {"_pelm", "pelm scan -", "--calibration --csv --help --json --log --output --port --simulate --timeout -h -o"},
      {"_pelm", "pelm scan --calibration g", "good.dat"},
      {"_pelm", "pelm scan --output g", "good.dat"},
      {"_pelm", "pelm scan ", ""},
      {"_pelm", "pelm compare ", "dev good.dat map.png new.dat"},  // folders too,
      {"_pelm", "pelm compare good.dat n", "new.dat"},
      {"_pelm", "pelm compare good.dat --", "--help --json --log --port --simulate --timeout --tolerance"},
      {"_pelm", "pelm compare good.dat --tolerance ", ""},
      {"_pelm", "pelm edge -", "--help --json --log --port --simulate --timeout -h"},
      {"_pelm", "pelm relief good.dat -o m", "map.png"},
      {"_pelm", "pelm map -", "--help --output -h -o"},
      {"_pelm", "pelm ports -", "--help -h"},
      {"_pelm", "pelm live --",
       "--calibration --group --help --log --mqtt --mqtt-ca --mqtt-cert --mqtt-key --mqtt-rate --pad --port --replay "
       "--scale --simulate --speed --tare --timeout"},
      {"_pelm", "pelm live --scale ", "auto fixed"},
      {"_pelm", "pelm live --replay g", "good.dat"},
      {"_pelm", "pelm record -",
       "--calibration --frames --group --help --log --mqtt --mqtt-ca --mqtt-cert --mqtt-key --mqtt-rate --output --pad "
       "--port --simulate --timeout -h -n -o"},
      {"_pelm", "pelm record --mqtt-rate ", ""},
      {"_pelm", "pelm record -n ", ""},
      {"_pelm", "pelm calibrate --",
       "--frames --help --level --levels --log --output --pad --port --scale-to-weight --simulate --timeout --weight"},
      {"_pelm", "pelm calibrate --pad ", ""},
      {"_pelm", "pelm plot -", "--calibration --help --output -h -o"},
      {"_pelm", "pelm reference ", "create export import list show"},
      {"_pelm", "pelm reference create bracket g", "good.dat"},
      {"_pelm", "pelm inspect --reference bracket n", "new.dat"},
      {"_pelm", "pelm history --verdict ", "fail pass"},
      {"_pelm", "pelm history --plot m", "map.png"},
      {"_pelm", "pelm station --reference bracket --port ", kPorts},
      {"_pelm", "pelm station --db g", "good.dat"},
      {"_pelm", "pelm collect --db g", "good.dat"},  // a SQLite file,
      {"_pelm", "pelm history --db postg", "postgresql://"},  // or the plant's server
      {"_pelm", "pelm stations --db p", "postgresql://"},
      {"_pelm", "pelm inspect --db p", ""},  // a station's history is a file
  });
}

// --replay takes several files, so files are still offered after good.dat, until another option
// such as --fast ends the list. After --load and --seed, whose values are free, nothing is
// offered.
TEST_F(Completion, SensorCompletesOptionsAndTheFilesOfReplay) {
  expect_replies({
      {"_pelm_sensor", "pelm-sensor --",
       "--angle --defects --fast --gains --gap --hangup-after --help --hold --line --link --load --next-load-on-enter "
       "--offset --print-truth --replay --seed --silent"},
      {"_pelm_sensor", "pelm-sensor --load ", ""},
      {"_pelm_sensor", "pelm-sensor --replay g", "good.dat"},
      {"_pelm_sensor", "pelm-sensor --replay good.dat n", "new.dat"},
      {"_pelm_sensor", "pelm-sensor --seed ", ""},
      {"_pelm_sensor", "pelm-sensor --fast ", ""},
      {"_pelm_sensor", "pelm-sensor --replay good.dat --fast ", ""},
  });
}

}  // namespace
}  // namespace pelm
