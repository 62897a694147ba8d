// A database file is checked as every file the program writes before a
// library opens it by name: what is no regular file, a protected file and
// a link another user planted are refused; what is missing is made.
#include "files/database_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/error.h"
#include "files/unique_fd.h"
#include "support/temp_folder.h"
#include "support/unprivileged_scope.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

// Whether another process finds the first byte of the file locked.
bool locked_for_others(const std::string& path) {
  // Record locks belong to a process and F_GETLK never reports the caller's own, so the question
  // has to be asked from a child.
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    // F_GETLK takes no lock. It sets l_type to F_UNLCK when the write lock could be had, and
    // otherwise describes the lock in its way. The child exits with 0 for free, 1 for locked and 2
    // when it could not ask.
    const bool asked = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0;
    ::_exit(!asked ? 2 : lock.l_type == F_UNLCK ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Status 2 counts as not locked, so a child that could not open or query the file fails the
  // tests below, which expect true.
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

class DatabaseFileTest : public ::testing::Test {
 protected:
  // The mode is set by chmod after the writing: the umask has no say in it, and a 0444 file can
  // still be filled first.
  std::string put(const std::string& name, mode_t mode = 0644) const {
    const std::string path = folder_.file(name);
    std::ofstream(path) << "data";
    ::chmod(path.c_str(), mode);
    return path;
  }
  // Only the constructor runs here, so the refusal has to come before confirm() is ever called.
  // The message must hold both the words for the case and the caller's own opening words.
  static void expect_refused(const std::string& path, int code, const std::string& words) {
    try {
      DatabaseFile file(path, "cannot open the history");
      ADD_FAILURE() << path << " was taken";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), code) << e.message();
      EXPECT_NE(e.message().find(words), std::string::npos) << e.message();
      EXPECT_NE(e.message().find("cannot open the history"), std::string::npos) << e.message();
    }
  }
  testing::TempFolder folder_{"pelm-dbfile"};
};

TEST_F(DatabaseFileTest, WhatIsNoWritableRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(folder_.file("fifo.db").c_str(), 0600), 0);
  fs::create_directory(folder_.file("folder.db"));
  put("wal.db");
  ASSERT_EQ(::mkfifo(folder_.file("wal.db-wal").c_str(), 0600), 0);
  put("shm.db");
  // The target is never made, so a check that followed the link would find nothing there and take
  // the companion for missing. The database beside it is a plain file, which leaves the link as
  // the reason to refuse.
  fs::create_symlink(folder_.file("elsewhere"), folder_.file("shm.db-shm"));
  struct Case {
    std::string path;
    int code;
    std::string words;
  } cases[] = {
      {folder_.file("fifo.db"), kPathFileAccessError, "not a regular file"},  // no open, so no wait for a writer
      {folder_.file("folder.db"), kPathFileAccessError, "not a regular file"},
      {"/dev/null", kPathFileAccessError, "not a regular file"},
      {put("protected.db", 0444), kPermissionDenied, "write-protected"},  // root too
      {folder_.file("wal.db"), kPathFileAccessError, "wal.db-wal"},
      {folder_.file("shm.db"), kPathFileAccessError, "shm.db-shm"},
      {folder_.file("no-such-folder/x.db"), kFileNotFound, "no-such-folder"},
  };
  for (const Case& c : cases) expect_refused(c.path, c.code, c.words);
}

TEST_F(DatabaseFileTest, AMissingFileIsMadeAndALinkLeadsToTheFileItNames) {
  const DatabaseFile made(folder_.file("new.db"), "cannot open the history");
  EXPECT_EQ(fs::file_size(folder_.file("new.db")), 0U);
  // symlink_status() does not follow a last link, so this holds only when path() names the file
  // itself.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made.path())));

  const std::string target = put("real.db");
  fs::create_symlink(target, folder_.file("link.db"));
  const DatabaseFile linked(folder_.file("link.db"), "cannot open the history");
  // equivalent() compares the files and not the spelling of their paths.
  EXPECT_TRUE(fs::equivalent(linked.path(), target));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(linked.path())));
  EXPECT_NO_THROW(linked.confirm());
}

// The library's locks belong to the process: a descriptor of the file
// opened and closed beside them would let go of every one.
TEST_F(DatabaseFileTest, ALockThisProcessHoldsOnTheFileStaysHeld) {
  const std::string path = put("held.db");
  const UniqueFd held(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(held.get(), F_SETLK, &lock), 0);
  // The lock must be seen from outside before the check runs, or the same question at the end
  // would prove nothing.
  ASSERT_TRUE(locked_for_others(path));
  {
    // Constructor, confirm() and destructor all run while the lock is held, so a descriptor closed
    // in any of them would show below.
    const DatabaseFile file(path, "cannot open the history");
    file.confirm();
  }
  EXPECT_TRUE(locked_for_others(path));
}

TEST_F(DatabaseFileTest, AFileSwappedInAfterTheCheckIsToldByConfirm) {
  const std::string path = put("swapped.db");
  const DatabaseFile file(path, "cannot open the history");
  const std::string other = put("other.db");
  // Both files exist until the rename, so their inodes differ, while their content is the same:
  // only the identity of the file can give the swap away.
  fs::rename(other, path);
  try {
    file.confirm();
    ADD_FAILURE() << "the swap went unseen";
  } catch (const Error& e) {
    EXPECT_NE(e.message().find("another file took its name"), std::string::npos) << e.message();
  }
}

TEST_F(DatabaseFileTest, ALinkAnotherUserPlantedInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a link that belongs to another user";
  const fs::path shared = folder_.path() / "tmp";
  fs::create_directory(shared);
  // Sticky and writable by all, as /tmp is. It takes a chmod of its own because the umask cuts the
  // mode a new folder gets.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victim = put("victim.db");
  fs::create_symlink(victim, shared / "plant.db");
  // lchown changes the link, not the victim it names. The folder still belongs to root, so the
  // link's owner is neither the user nor the folder's owner.
  ASSERT_EQ(::lchown((shared / "plant.db").c_str(), UnprivilegedScope::kNobody, UnprivilegedScope::kNobody), 0);
  expect_refused((shared / "plant.db").string(), kPermissionDenied, "symbolic link that another user made");
  std::ifstream in(victim);
  std::string left;
  in >> left;
  EXPECT_EQ(left, "data");
}

}  // namespace
}  // namespace pelm
