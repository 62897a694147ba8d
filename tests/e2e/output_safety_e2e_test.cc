// What the commands of build/pelm write, tried on the files an unlucky or
// hostile setting puts in their way: every one is refused or written as a
// save writes it, and nothing is left beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

constexpr uid_t kNobody = 65534;

class OutputSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-outputs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    put("good.dat", frame_file_for([](int row, int col) { return row * col % 7 * 1.0F; }));
  }
  void TearDown() override { fs::remove_all(folder_); }

  void put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    ::chmod((folder_ / name).c_str(), mode);
  }
  std::string bytes_of(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  mode_t mode_of(const std::string& name) const {
    struct stat st{};
    ::stat((folder_ / name).c_str(), &st);
    return st.st_mode & 07777;
  }
  std::vector<std::string> names_in(const fs::path& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  ProgramRun pelm(const std::vector<std::string>& args) const {
    return testing::run_program("pelm", args, folder_.string());
  }

  fs::path folder_;
};

// Each command that writes a file, with its output given last.
const std::vector<std::vector<std::string>> kWriters = {
    {"relief", "good.dat", "-o"},
    {"map", "good.dat", "-o"},
    {"scan", "--simulate", "-o"},
    {"record", "--simulate", "-n", "2", "-o"},
};

// The same with the commands whose SQLite database, which SQLite writes
// itself, is given last: a station's history and the plant's.
std::vector<std::vector<std::string>> with_databases() {
  std::vector<std::vector<std::string>> all = kWriters;
  all.push_back({"history", "--db"});
  all.push_back({"stations", "--db"});
  return all;
}

std::vector<std::string> with_output(std::vector<std::string> args, const std::string& output) {
  args.push_back(output);
  return args;
}

TEST_F(OutputSafety, WhatIsNoRegularFileOrIsWriteProtectedIsNeverReplaced) {
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder_ / "device");
  fs::create_directory(folder_ / "folder");
  put("protected", "keep me", 0444);
  for (const std::vector<std::string>& writer : with_databases()) {
    for (const char* target : {"fifo", "device", "folder", "protected"}) {
      SCOPED_TRACE(writer[0] + " -o " + target);
      const ProgramRun run = pelm(with_output(writer, target));
      EXPECT_EQ(run.status, 3) << run.err;
      EXPECT_NE(run.err.find((folder_ / target).string()), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
  EXPECT_EQ(fs::read_symlink(folder_ / "device"), "/dev/null");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(bytes_of(folder_ / "protected"), "keep me");
  EXPECT_EQ(mode_of("protected"), 0444U);
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"device", "fifo", "folder", "good.dat", "protected"}));
}

// A file of the owner's alone stays so, and a link in a folder of one's
// own leads to the file it names, which is replaced while the link stays.
TEST_F(OutputSafety, AReplacedFileKeepsItsModeAndALinkKeepsPointingAtIt) {
  for (const std::vector<std::string>& writer : kWriters) {
    SCOPED_TRACE(writer[0]);
    put("private", "old", 0600);
    put("target", "old", 0640);
    fs::remove(folder_ / "link");
    fs::create_symlink("target", folder_ / "link");
    ProgramRun run = pelm(with_output(writer, "private"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(mode_of("private"), 0600U);
    EXPECT_NE(bytes_of(folder_ / "private"), "old");
    run = pelm(with_output(writer, "link"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
    EXPECT_NE(bytes_of(folder_ / "target"), "old");
    EXPECT_EQ(mode_of("target"), 0640U);
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"good.dat", "link", "private", "target"}));
  }
}

// Another user's link in a shared sticky folder, as in /tmp: following it
// would write, as the one who runs the program, into a file of the link's
// choosing.
TEST_F(OutputSafety, ALinkAnotherUserPlantedInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a link that belongs to another user";
  const fs::path shared = folder_ / "tmp";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  put("victim", "precious", 0600);
  fs::create_symlink(folder_ / "victim", shared / "out");
  ASSERT_EQ(::lchown((shared / "out").c_str(), kNobody, kNobody), 0);
  for (const std::vector<std::string>& writer : with_databases()) {
    SCOPED_TRACE(writer[0]);
    const ProgramRun run = pelm(with_output(writer, (shared / "out").string()));
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("symbolic link that another user made"), std::string::npos) << run.err;
  }
  EXPECT_EQ(bytes_of(folder_ / "victim"), "precious");
  EXPECT_EQ(names_in(shared), std::vector<std::string>{"out"});
}

}  // namespace
}  // namespace pelm
