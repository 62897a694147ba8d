// Files of any size are read in the same small memory: a frame file or a
// help file with a 64 MiB line, or a 64 MiB recording replayed by the
// simulated sensor, read through the real file system in a child process,
// raises that process's peak resident memory by well under the 8 MiB bound
// (a reader that held the file would add 64 MiB or more).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "help/pager.h"
#include "picture/bitmap_font.h"
#include "sim/frame_replay.h"
#include "storage/recording.h"
#include "files/posix_file_system.h"
#include "storage/frame_file.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongLine = std::size_t{64} << 20;
constexpr long kBoundKiB = 8 * 1024;

// How much `work`, run in a child process, raises the child's peak resident
// memory, in KiB; -1 when the child did not report.
long peak_growth_kib(const std::function<void()>& work) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    work();
    ::getrusage(RUSAGE_SELF, &after);
    const long growth = after.ru_maxrss - before.ru_maxrss;
    (void)!::write(report[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(report[1]);
  long growth = -1;
  if (::read(report[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
  ::close(report[0]);
  ::waitpid(pid, nullptr, 0);
  return growth;
}

class BoundedMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-memory-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // `head`, then kLongLine bytes of `fill`, then `tail`.
  void write_file(const std::string& name, const std::string& head, char fill, const std::string& tail) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out << head;
    const std::string block(1 << 20, fill);
    for (std::size_t done = 0; done < kLongLine; done += block.size()) out << block;
    out << tail;
  }

  fs::path folder_;
};

TEST_F(BoundedMemory, FrameFileWithAHugeLine) {
  write_file(kFrameFileName, " 17 ", 'x', "\r\n" + crlf_lines(159, [](int) { return " 5 "; }));
  Frame frame;
  bool loaded = false;
  const long growth = peak_growth_kib([&] {
    TestProgram t;
    PosixFileSystem files(folder_.string());
    loaded = load_frame(files, t.trap, frame);
    if (!loaded || frame.at(1, 1) != 17.0F || frame.at(16, 10) != 5.0F) ::_exit(1);
  });
  ASSERT_GE(growth, 0) << "the child failed to load the frame";
  EXPECT_LT(growth, kBoundKiB);
}

TEST_F(BoundedMemory, HelpFileWithAHugeLine) {
  write_file("pelminfo.doc", "first\r\n", 'y', "\r\nlast\r\n");
  const long growth = peak_growth_kib([&] {
    TestProgram t;
    PosixFileSystem files(folder_.string());
    Program program{t.state, t.console, t.graphics, t.sensor, files, t.trap, t.log};
    t.keys.type(" ");
    show_help(program.console, program.files, program.trap);
    if (t.trap.reports() != 0 || row_text(t.keys.pages_at_waits.at(0), 22) != "last") ::_exit(1);
  });
  ASSERT_GE(growth, 0) << "the child failed to page the file";
  EXPECT_LT(growth, kBoundKiB);
}

TEST_F(BoundedMemory, ARecordingReplayedFrameByFrame) {
  RecordedFrame frame{{std::chrono::sys_days(std::chrono::January / 2 / 2026), std::chrono::minutes(0)}, {}};
  frame.values.fill(200);
  const std::string line = recording_line(frame) + "\n";
  std::size_t frames = 0;
  {
    std::ofstream out(folder_ / "long.csv", std::ios::binary);
    out << recording_header() << "\n";
    for (std::size_t done = 0; done < kLongLine; done += line.size(), ++frames) out << line;
  }
  const long growth = peak_growth_kib([&] {
    PosixFileSystem files(folder_.string());
    sim::check_replay_files(files, {"long.csv"});
    sim::FileReplay replay(std::make_unique<PosixFileSystem>(folder_.string()), {"long.csv"});
    for (std::size_t k = 0; k <= frames; ++k) {
      if (replay.next()[159] != 200) ::_exit(1);  // one round and the first frame again
    }
  });
  ASSERT_GE(growth, 0) << "the child failed to replay the recording";
  EXPECT_LT(growth, kBoundKiB);
}

// A font's header may promise 65536 glyphs of 32 x 64 that the file does
// not hold, or its table name a million characters: neither takes memory
// beyond the file's own.
TEST_F(BoundedMemory, FontsThatPromiseMoreThanTheyHold) {
  const auto psf2 = [](std::uint32_t count, std::uint32_t width, std::uint32_t height, bool table) {
    std::vector<std::uint8_t> font = {0x72, 0xB5, 0x4A, 0x86};
    const std::uint32_t fields[] = {0, 32, table ? 1U : 0U, count, height * ((width + 7) / 8), height, width};
    for (const std::uint32_t field : fields) {
      for (int i = 0; i < 4; ++i) font.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
    }
    return font;
  };
  std::vector<std::uint8_t> promises = psf2(65536, 32, 64, false);
  std::vector<std::uint8_t> many_names = psf2(1, 8, 1, true);
  many_names.push_back(0);  // the one glyph's one row
  for (char32_t ch = 0x10000; many_names.size() < (std::size_t{1} << 20) - 5; ++ch) {  // four bytes each
    many_names.insert(many_names.end(), {static_cast<std::uint8_t>(0xF0 | ch >> 18),
                                         static_cast<std::uint8_t>(0x80 | ((ch >> 12) & 0x3F)),
                                         static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F)),
                                         static_cast<std::uint8_t>(0x80 | (ch & 0x3F))});
  }
  many_names.push_back(0xFF);
  const struct {
    const char* what;
    const std::vector<std::uint8_t>& font;
    bool parses;
  } cases[] = {{"a header", promises, false}, {"a table", many_names, true}};
  for (const auto& c : cases) {
    const long growth = peak_growth_kib([&] {
      try {
        parse_psf(c.font);
        if (!c.parses) ::_exit(1);
      } catch (const Error&) {
        if (c.parses) ::_exit(1);
      }
    });
    ASSERT_GE(growth, 0) << c.what << ": the child did not parse it as it should";
    EXPECT_LT(growth, kBoundKiB - 1024) << c.what;  // the file's own MiB aside
  }
}

}  // namespace
}  // namespace pelm
