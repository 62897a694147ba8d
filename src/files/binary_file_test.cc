#include "files/binary_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/error.h"
#include "support/file_size_limit.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

class BinaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-binary-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  // The error write_file_atomically raises, or none.
  std::optional<Error> write_error(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    try {
      write_file_atomically(target, bytes);
    } catch (const Error& e) {
      return e;
    }
    return std::nullopt;
  }

  fs::path folder_;
};

// Big enough to take several reads.
std::vector<std::uint8_t> sample(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

TEST_F(BinaryFileTest, WrittenBytesReadBackAndReplaceTheOldFile) {
  write_file_atomically(path("a.bin"), sample(10));
  write_file_atomically(path("a.bin"), sample(200'000));
  EXPECT_EQ(read_binary_file(path("a.bin")), sample(200'000));
  write_file_atomically(path("empty"), {});
  EXPECT_EQ(read_binary_file(path("empty")), std::vector<std::uint8_t>{});
  EXPECT_EQ(names(), (std::vector<std::string>{"a.bin", "empty"}));
}

TEST_F(BinaryFileTest, WhatCannotBeReadIsNothing) {
  EXPECT_EQ(read_binary_file(path("missing")), std::nullopt);
  EXPECT_EQ(read_binary_file(folder_.string()), std::nullopt);
}

TEST_F(BinaryFileTest, FailedWriteNamesThePathAndLeavesNothingBehind) {
  fs::create_directory(folder_ / "taken");
  const struct {
    std::string target;
    int code;
    int err;
  } cases[] = {
      {path("no/such/folder.png"), kFileNotFound, ENOENT},
      {path("taken"), kPathFileAccessError, EISDIR},  // the rename cannot replace a folder
  };
  for (const auto& c : cases) {
    const std::optional<Error> error = write_error(c.target, sample(100));
    ASSERT_TRUE(error.has_value()) << c.target;
    EXPECT_EQ(error->code(), c.code) << c.target;
    const std::string what = error->what();
    EXPECT_NE(what.find(c.target), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(c.err)), std::string::npos) << what;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"taken"}));
}

TEST_F(BinaryFileTest, FullDiskKeepsTheOldFile) {
  write_file_atomically(path("screen.png"), sample(50));
  std::optional<Error> error;
  {
    FileSizeLimit limit(1000);
    error = write_error(path("screen.png"), sample(5000));
  }
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), kDiskFull);
  EXPECT_EQ(read_binary_file(path("screen.png")), sample(50));
  EXPECT_EQ(names(), (std::vector<std::string>{"screen.png"}));
}

TEST_F(BinaryFileTest, NewFileNeverTakesTheNameOfOneThatIsThere) {
  write_file_atomically(path("n1"), sample(5));
  const auto name_for = [this](int number) { return path("n" + std::to_string(number)); };
  EXPECT_EQ(write_new_file(sample(300), name_for, 3), path("n2"));
  EXPECT_EQ(read_binary_file(path("n2")), sample(300));
  EXPECT_EQ(read_binary_file(path("n1")), sample(5));
  try {
    write_new_file(sample(7), name_for, 2);
    ADD_FAILURE() << "every name was taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kPathFileAccessError);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(read_binary_file(path("n2")), sample(300));
}

}  // namespace
}  // namespace pelm
