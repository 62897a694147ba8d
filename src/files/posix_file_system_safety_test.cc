// What reading and replacing files must never do: wait on something that
// is not a file, make a file more open than it was, or leave litter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "common/error.h"
#include "system/exit_cleanup.h"
#include "support/posix_file_system_fixture.h"
#include "support/test_support.h"

namespace pelm {
namespace {

mode_t mode_of(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the umask for the life of the scope.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskScope() { ::umask(saved_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t saved_;
};

Error error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error;
  }
  return Error(0, "no error");
}

// The error of `operation`, run on a thread of its own. An operation that
// is still running after a while is taken to wait on the FIFO: it fails,
// and the FIFO is opened for writing to set it free.
Error outcome_without_waiting(const fs::path& fifo, const std::function<void()>& operation) {
  std::future<Error> result = std::async(std::launch::async, [&] { return error_of(operation); });
  if (result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "the operation waits on the FIFO";
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    result.wait();
    if (writer >= 0) ::close(writer);
  }
  return result.get();
}

void save(FileSystem& files, const std::string& text) {
  auto out = files.create_replacing("PELM.DAT");
  out->write_line(text);
  out->commit();
}

TEST_F(PosixFileSystemTest, WhatIsNotARegularFileIsRefusedAtOnceAndNeverOpened) {
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0666), 0);
  fs::create_directory(folder_ / "folder");
  fs::create_symlink("/dev/null", folder_ / "device");
  fs::create_symlink(folder_ / "fifo", folder_ / "link-to-fifo");
  for (const char* name : {"fifo", "folder", "device", "link-to-fifo"}) {
    SCOPED_TRACE(name);
    const Error read = outcome_without_waiting(folder_ / "fifo", [&] { files_->open_for_reading(name); });
    EXPECT_EQ(read.code(), kPathFileAccessError);
    EXPECT_EQ(read.message(), "cannot open " + (folder_ / name).string() + ": not a regular file.");
    const Error replace = outcome_without_waiting(folder_ / "fifo", [&] { files_->create_replacing(name); });
    EXPECT_EQ(replace.code(), kPathFileAccessError);
    for (const Existing existing : {Existing::kReplace, Existing::kKeep, Existing::kRefuse}) {
      const Error append = outcome_without_waiting(folder_ / "fifo", [&] { files_->create_appending(name, existing); });
      EXPECT_EQ(append.code(), kPathFileAccessError);
    }
  }
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
  EXPECT_EQ(names(), (std::vector<std::string>{"device", "fifo", "folder", "link-to-fifo"}));
}

TEST_F(PosixFileSystemTest, LinkToAFrameFileIsReadThroughTheLink) {
  put("stored.dat", " 17 \r\n");
  fs::create_symlink("stored.dat", folder_ / "PELM.DAT");
  EXPECT_EQ(read_all("PELM.DAT"), std::vector<std::string>{" 17 "});
}

TEST_F(PosixFileSystemTest, SaveKeepsTheModeOfTheFileItReplacesWhateverTheUmask) {
  for (const mode_t umask : {mode_t{0}, mode_t{077}}) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0664}, mode_t{0666}, mode_t{0200}}) {
      SCOPED_TRACE(testing::Message() << std::oct << "umask " << umask << " mode " << mode);
      put("PELM.DAT", "old\r\n");
      ASSERT_EQ(::chmod((folder_ / "PELM.DAT").c_str(), mode), 0);
      {
        UmaskScope scope(umask);
        save(*files_, "new");
      }
      EXPECT_EQ(mode_of(folder_ / "PELM.DAT"), mode);
      EXPECT_EQ(bytes_of("PELM.DAT"), "new\r\n");
      fs::remove(folder_ / "PELM.DAT");
    }
  }
}

TEST_F(PosixFileSystemTest, NewFileGetsWhatTheUmaskLeavesOfReadAndWriteForAll) {
  for (const mode_t umask : {mode_t{0}, mode_t{022}, mode_t{027}, mode_t{077}}) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << umask);
    {
      UmaskScope scope(umask);
      save(*files_, "new");
    }
    EXPECT_EQ(mode_of(folder_ / "PELM.DAT"), 0666 & ~umask);
    fs::remove(folder_ / "PELM.DAT");
  }
}

TEST_F(PosixFileSystemTest, FileThatNoOneMayWriteIsRefusedAlsoForRoot) {
  for (const mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0}}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    put("PELM.DAT", "old\r\n");
    ASSERT_EQ(::chmod((folder_ / "PELM.DAT").c_str(), mode), 0);
    const Error refused = error_of([&] { files_->create_replacing("PELM.DAT"); });
    EXPECT_EQ(refused.code(), kPermissionDenied);
    EXPECT_EQ(refused.message(), "cannot replace " + (folder_ / "PELM.DAT").string() + ": it is write-protected.");
    for (const Existing existing : {Existing::kReplace, Existing::kKeep}) {
      EXPECT_EQ(error_of([&] { files_->create_appending("PELM.DAT", existing); }).code(), kPermissionDenied);
    }
    ::chmod((folder_ / "PELM.DAT").c_str(), 0600);
    EXPECT_EQ(bytes_of("PELM.DAT"), "old\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"PELM.DAT"});
  }
}

// A recording started anew over an old file is a new file in its place, as
// a save is: its mode is the old one's, and a hard link to the old file
// (made by someone who hoped the recording would cut it short) keeps it.
TEST_F(PosixFileSystemTest, ARecordingAnewTakesTheOldFilesModeAndLeavesItsOtherNamesAlone) {
  put("old.csv", "old\n");
  ASSERT_EQ(::chmod((folder_ / "old.csv").c_str(), 0604), 0);
  fs::create_hard_link(folder_ / "old.csv", folder_ / "other-name");
  {
    UmaskScope scope(077);
    files_->create_appending("old.csv", Existing::kReplace)->append_line("new");
  }
  EXPECT_EQ(bytes_of("old.csv"), "new\n");
  EXPECT_EQ(mode_of(folder_ / "old.csv"), 0604U);
  EXPECT_EQ(bytes_of("other-name"), "old\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"old.csv", "other-name"}));
}

// A library that writes a file by its name (HDF5) writes the temporary.
TEST_F(PosixFileSystemTest, WhatALibraryWritesAtTheTemporaryPathIsPutInPlace) {
  put("data.h5", "old");
  ASSERT_EQ(::chmod((folder_ / "data.h5").c_str(), 0640), 0);
  auto out = files_->create_replacing("data.h5");
  const std::string temporary = out->temporary_path();
  EXPECT_EQ(mode_of(temporary), 0640U);
  std::ofstream(temporary, std::ios::binary | std::ios::trunc) << "written by name";
  EXPECT_EQ(bytes_of("data.h5"), "old");
  EXPECT_EQ(out->commit(), "data.h5");
  EXPECT_EQ(bytes_of("data.h5"), "written by name");
  EXPECT_EQ(mode_of(folder_ / "data.h5"), 0640U);
  EXPECT_EQ(names(), std::vector<std::string>{"data.h5"});
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kSomeGroup = 4321;

TEST_F(PosixFileSystemTest, SaveKeepsOwnerAndGroupWhereItMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  put("PELM.DAT", "old\r\n");
  ASSERT_EQ(::chown((folder_ / "PELM.DAT").c_str(), kNobody, kSomeGroup), 0);
  ASSERT_EQ(::chmod((folder_ / "PELM.DAT").c_str(), 0640), 0);
  save(*files_, "new");
  struct stat st{};
  ASSERT_EQ(::stat((folder_ / "PELM.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kSomeGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// Saved by a user who may not give the file its old group: that group's
// rights would go to the saver's group, whose members were only "others"
// to the old file.
TEST_F(PosixFileSystemTest, GroupThatCannotBeKeptGetsNoMoreThanOthersHad) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set the scene";
  put("PELM.DAT", "old\r\n");
  ASSERT_EQ(::chown((folder_ / "PELM.DAT").c_str(), 0, kSomeGroup), 0);
  ASSERT_EQ(::chmod((folder_ / "PELM.DAT").c_str(), 0676), 0);
  fs::permissions(folder_, fs::perms::all);
  {
    UnprivilegedScope unprivileged;
    ASSERT_TRUE(unprivileged.permissions_apply());
    save(*files_, "new");
  }
  struct stat st{};
  ASSERT_EQ(::stat((folder_ / "PELM.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_NE(st.st_gid, kSomeGroup);
  EXPECT_EQ(st.st_mode & 07777, 0666U);
}

pid_t pid_of_a_process_that_is_gone() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A saver in a process of its own: it makes its temporary (named by
// `name_for` from its pid) and takes the lock on it, as a save does, then
// goes on (kSaving) or ends, by _exit() or SIGKILL, and stays a zombie that
// no one reaps until the Saver goes.
class Saver {
 public:
  enum class End { kSaving, kExits, kKilled };

  Saver(const std::function<fs::path(pid_t)>& name_for, End end) {
    int ready[2], stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      const int fd = ::open(name_for(::getpid()).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      char done = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &done, 1);
      if (end == End::kSaving) (void)!::read(stop[0], &done, 1);  // until the test lets it go
      if (end == End::kKilled) ::raise(SIGKILL);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char done = 'n';
    locked_ = ::read(ready[0], &done, 1) == 1 && done == 'y';
    ::close(ready[0]);
    // Ended, but left unreaped: its pid still answers kill(pid, 0).
    siginfo_t info{};
    if (end != End::kSaving) ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  }
  ~Saver() {
    ::close(stop_);
    ::waitpid(pid_, nullptr, 0);
  }
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  pid_t pid() const { return pid_; }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool locked_ = false;
};

TEST_F(PosixFileSystemTest, SaveRemovesTemporariesOfRunsWhoseProcessIsGone) {
  const std::string gone = std::to_string(pid_of_a_process_that_is_gone());
  const auto temporary = [this](pid_t pid) { return folder_ / (".PELM.DAT." + std::to_string(pid) + ".0"); };
  const Saver saving(temporary, Saver::End::kSaving);
  ASSERT_TRUE(saving.locked());
  const std::string alive = std::to_string(saving.pid());
  const std::vector<std::string> kept = {
      ".PELM.DAT." + alive + ".0",  // another run, still saving
      ".PELM.DAT." + gone,          // not a name this program makes
      ".PELM.DAT." + gone + ".x",
      ".PELM.DAT.-" + gone + ".0",
      ".OTHER.DAT." + gone + ".0",  // another file's
  };
  for (const std::string& name : kept) {
    if (name != kept[0]) put(name, "");
  }
  put(".PELM.DAT." + gone + ".0", "");
  put(".PELM.DAT." + gone + ".17", "half");
  save(*files_, "new");
  std::vector<std::string> expected = kept;
  expected.push_back("PELM.DAT");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
}

// Where nothing reaps orphans, a saver killed mid-save stays a zombie and
// its pid still looks alive; its lock went with it all the same. A lock
// held is what keeps a temporary, whatever its name says.
TEST_F(PosixFileSystemTest, ASaverThatEndedIsToldByItsLockNotByItsPid) {
  const std::string gone = std::to_string(pid_of_a_process_that_is_gone());
  const struct {
    const char* what;
    Saver::End end;
    bool named_by_its_pid;
    bool kept;
  } cases[] = {
      {"a zombie that exited", Saver::End::kExits, true, false},
      {"a zombie that was killed", Saver::End::kKilled, true, false},
      {"a saver whose pid is another's here", Saver::End::kSaving, false, true},  // as in another pid namespace
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto temporary = [&](pid_t pid) {
      return folder_ / (".PELM.DAT." + (c.named_by_its_pid ? std::to_string(pid) : gone) + ".3");
    };
    const Saver saver(temporary, c.end);
    ASSERT_TRUE(saver.locked());
    ASSERT_EQ(::kill(saver.pid(), 0), 0) << "its pid answers";
    save(*files_, "new");
    EXPECT_EQ(fs::exists(temporary(saver.pid())), c.kept);
    EXPECT_EQ(names().size(), c.kept ? 2U : 1U);
    fs::remove(temporary(saver.pid()));
  }
}

TEST_F(PosixFileSystemTest, TemporaryIsRegisteredForAnEmergencyEndWhileItExists) {
  ExitCleanup cleanup;
  PosixFileSystem files(folder_.string(), &cleanup);
  put("PELM.DAT", "old\r\n");
  auto out = files.create_replacing("PELM.DAT");
  out->write_line("new");
  EXPECT_EQ(names().size(), 2U);
  cleanup.put_back();  // as the signal thread does before it ends the process
  EXPECT_EQ(names(), std::vector<std::string>{"PELM.DAT"});
  EXPECT_EQ(bytes_of("PELM.DAT"), "old\r\n");

  // A picture that never replaces a file is written the same way.
  auto picture = files.create_new({"shot.png", [](int n) { return "shot-" + std::to_string(n) + ".png"; }, 3});
  picture->write("png");
  EXPECT_EQ(names().size(), 2U);
  cleanup.put_back();
  EXPECT_EQ(names(), std::vector<std::string>{"PELM.DAT"});
}

// The temporaries of new files are named after their family, whatever
// name each file takes, so the next one finds those a killed run left.
TEST_F(PosixFileSystemTest, ANewFileRemovesTheTemporariesItsFamilyLeft) {
  const std::string gone = std::to_string(pid_of_a_process_that_is_gone());
  put(".shot.png." + gone + ".0", "half a picture");
  put(".other.png." + gone + ".0", "not of this family");
  auto picture = files_->create_new({"shot.png", [](int n) { return "shot-" + std::to_string(n) + ".png"; }, 3});
  picture->write("png");
  EXPECT_EQ(picture->commit(), "shot-1.png");
  EXPECT_EQ(names(), (std::vector<std::string>{".other.png." + gone + ".0", "shot-1.png"}));
}

}  // namespace
}  // namespace pelm
