/*
 * Checks bounded reading against files written through PosixFileSystem, and that those writes
 * replace a file whole or leave the old one. Each test works in a temporary folder of its own,
 * made before and removed after it. The helpers write and commit in one step, and names() lists
 * the folder, so that a test can also show that no half-written file stayed behind.
 */
#include "files/binary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/error.h"
#include "files/posix_file_system.h"
#include "support/file_size_limit.h"
#include "support/unprivileged_scope.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBound = 1 << 20;

// A view only: it holds as long as the vector lives and is not changed.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Bytes written whole, as pictures are, and read back with the bound.
class BinaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-binary-XXXXXX").string();
    // mkdtemp writes the real name over the six X's, so it needs the string's own buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Removing the entries needs write and search rights on the folder, whatever a test has set.
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  void replace(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    const std::unique_ptr<OutputFile> file = files_.create_replacing(target);
    file->write(as_text(bytes));
    file->commit();
  }
  // Tries n1, n2 and so on, up to the given number of tries, and returns the name it got.
  std::string write_new(const std::vector<std::uint8_t>& bytes, int tries) {
    const std::unique_ptr<OutputFile> file =
        files_.create_new({path("n.family"), [this](int number) { return path("n" + std::to_string(number)); }, tries});
    file->write(as_text(bytes));
    return file->commit();
  }
  // The error a replacing write raises, or none.
  std::optional<Error> write_error(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    try {
      replace(target, bytes);
    } catch (const Error& e) {
      return e;
    }
    return std::nullopt;
  }

  fs::path folder_;
  PosixFileSystem files_;
};

// Big enough to take several reads.
std::vector<std::uint8_t> sample(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // 251 does not divide the 65536 bytes of a read block: byte 65536 is 25, not 0 again, so a lost
  // or repeated block would show.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

TEST_F(BinaryFileTest, WrittenBytesReadBackAndReplaceTheOldFile) {
  replace(path("a.bin"), sample(10));
  replace(path("a.bin"), sample(200'000));
  // Takes at least four reads of 65536 bytes, as three reach only 196608.
  EXPECT_EQ(read_binary_file(path("a.bin"), kBound), sample(200'000));
  replace(path("empty"), {});
  // An empty file gives an empty vector, not the missing value.
  EXPECT_EQ(read_binary_file(path("empty"), kBound), std::vector<std::uint8_t>{});
  EXPECT_EQ(names(), (std::vector<std::string>{"a.bin", "empty"}));
}

TEST_F(BinaryFileTest, WhatCannotBeReadIsNothing) {
  EXPECT_EQ(read_binary_file(path("missing"), kBound), std::nullopt);
  std::ofstream(path("secret")) << "x";
  fs::permissions(path("secret"), fs::perms::none);
  // mkdtemp's folder is open to its owner alone; without this the unprivileged user would fail at
  // the folder, not at the file.
  fs::permissions(folder_, fs::perms::all);
  UnprivilegedScope unprivileged;
  if (!unprivileged.permissions_apply()) GTEST_SKIP() << "cannot drop root rights, so permission bits are ignored";
  EXPECT_EQ(read_binary_file(path("secret"), kBound), std::nullopt);
}

// A FIFO would never end, /dev/zero never stop and a huge file take the
// memory: each is refused before a byte of it is read.
TEST_F(BinaryFileTest, WhatIsNoRegularFileOrTooBigIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", path("zero"));
  fs::create_directory(path("folder"));
  // One byte past the bound, and the next file exactly at it: the first is refused, the second
  // read whole.
  std::ofstream(path("big"), std::ios::binary) << std::string(kBound + 1, 'x');
  std::ofstream(path("just"), std::ios::binary) << std::string(kBound, 'x');
  for (const char* name : {"fifo", "zero", "folder", "big"}) {
    SCOPED_TRACE(name);
    try {
      read_binary_file(path(name), kBound);
      ADD_FAILURE() << "read";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kPathFileAccessError);
      EXPECT_NE(std::string(e.what()).find(path(name)), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(read_binary_file(path("just"), kBound)->size(), kBound);
}

TEST_F(BinaryFileTest, FailedWriteNamesThePathAndLeavesNothingBehind) {
  fs::create_directory(folder_ / "taken");
  const struct {
    std::string target;
    int code;
    std::string reason;
  } cases[] = {
      {path("no/such/folder.png"), kFileNotFound, std::strerror(ENOENT)},
      {path("taken"), kPathFileAccessError, "not a regular file"},  // a folder is never replaced
  };
  for (const auto& c : cases) {
    const std::optional<Error> error = write_error(c.target, sample(100));
    ASSERT_TRUE(error.has_value()) << c.target;
    EXPECT_EQ(error->code(), c.code) << c.target;
    const std::string what = error->what();
    EXPECT_NE(what.find(c.target), std::string::npos) << what;
    EXPECT_NE(what.find(c.reason), std::string::npos) << what;
  }
  // The folder is still there, and no temporary file is.
  EXPECT_EQ(names(), (std::vector<std::string>{"taken"}));
}

TEST_F(BinaryFileTest, FullDiskKeepsTheOldFile) {
  replace(path("screen.png"), sample(50));
  std::optional<Error> error;
  {
    // The limit covers this write alone; 5000 bytes run past 1000, and the old 50 must stay.
    FileSizeLimit limit(1000);
    error = write_error(path("screen.png"), sample(5000));
  }
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), kDiskFull);
  EXPECT_EQ(read_binary_file(path("screen.png"), kBound), sample(50));
  EXPECT_EQ(names(), (std::vector<std::string>{"screen.png"}));
}

TEST_F(BinaryFileTest, NewFileNeverTakesTheNameOfOneThatIsThere) {
  replace(path("n1"), sample(5));
  fs::create_symlink(path("elsewhere"), path("n2"));  // a link, even one to nothing, is a name taken
  fs::create_directory(path("other"));
  fs::create_symlink(path("other"), path("n.family"));  // the family names the folder, never leads elsewhere
  // n1 is a file and n2 a dangling link, so the third of four tries succeeds.
  EXPECT_EQ(write_new(sample(300), 4), path("n3"));
  EXPECT_EQ(read_binary_file(path("n3"), kBound), sample(300));
  EXPECT_EQ(read_binary_file(path("n1"), kBound), sample(5));
  try {
    // Three tries now meet n1, n2 and n3, all taken.
    write_new(sample(7), 3);
    ADD_FAILURE() << "every name was taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kPathFileAccessError);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"n.family", "n1", "n2", "n3", "other"}));
  // It would exist if the write had gone through the link n2.
  EXPECT_FALSE(fs::exists(path("elsewhere")));
  EXPECT_TRUE(fs::is_empty(path("other")));
  EXPECT_EQ(read_binary_file(path("n3"), kBound), sample(300));
}

}  // namespace
}  // namespace pelm
