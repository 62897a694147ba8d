/*
 * Runs PosixFileSystem against real files: line reading, replacement through a temporary,
 * appending, and the error code each kind of failure gives. The usual path is that put() lays down
 * a file, files_ acts on it, and bytes_of() and names() then look at the disk itself, so a
 * temporary left behind shows up as an extra name. Failures are real ones, brought about by
 * permission bits, a missing file, a folder in a file's place or a limit on file size. Blocks
 * inside the tests matter: they end an output, a limit or a loss of rights before the next step
 * relies on that.
 */
#include "files/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "common/error.h"
#include "support/file_size_limit.h"
#include "support/posix_file_system_fixture.h"
#include "support/test_support.h"

namespace pelm {
namespace {

TEST_F(PosixFileSystemTest, WrittenLinesEndInCrLfAndReadBack) {
  auto out = files_->create_replacing("PELM.DAT");
  out->write_line(" 17 ");
  out->write_line("");
  out->write_line(" 0 ");
  out->commit();
  out.reset();
  EXPECT_EQ(bytes_of("PELM.DAT"), " 17 \r\n\r\n 0 \r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"PELM.DAT"});

  auto in = files_->open_for_reading("PELM.DAT");
  EXPECT_EQ(in->read_line(kWholeLine), " 17 ");
  EXPECT_EQ(in->read_line(kWholeLine), "");
  EXPECT_EQ(in->read_line(kWholeLine), " 0 ");
  EXPECT_TRUE(in->at_end());
  // Reading past the end must raise an error, since an empty string is already the answer for the
  // blank second line.
  EXPECT_EQ(error_code([&] { in->read_line(kWholeLine); }), kInputPastEnd);
}

TEST_F(PosixFileSystemTest, ReadsEveryKindOfLine) {
  // The length is passed because the literal holds a NUL; without it the string would stop after
  // "a". Neither the NUL nor the bytes above and below plain text may end or change a line.
  const std::string binary("a\0b\xff\x1a", 5);
  const std::string long_line(1 << 20, 'x');
  // Both line endings are mixed in one file. The blank line counts, and so does "last", which has
  // no line end after it; an empty file has no lines at all.
  put("f", "one\r\ntwo\n" + binary + "\r\n" + long_line + "\n\nlast");
  EXPECT_EQ(read_all("f"), (std::vector<std::string>{"one", "two", binary, long_line, "", "last"}));
  put("empty", "");
  EXPECT_TRUE(read_all("empty").empty());
}

TEST_F(PosixFileSystemTest, OpenFailuresHaveTheirCodes) {
  EXPECT_EQ(error_code([&] { files_->open_for_reading("PELM.DAT"); }), kFileNotFound);
  // The operator is told where the file was looked for, and why it failed,
  // from the root also where the folder was given relative.
  for (const fs::path& folder : {folder_, fs::relative(folder_)}) {
    PosixFileSystem files(folder.string());
    try {
      files.open_for_reading("pelminfo.doc");
      ADD_FAILURE() << "opened a file that is not there";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kFileNotFound);
      EXPECT_EQ(e.detail().subject_kind, ErrorDetail::Subject::kFile);
      EXPECT_EQ(e.message(), "cannot open " + (folder_ / "pelminfo.doc").string() + ": No such file or directory.");
    }
  }
  fs::create_directory(folder_ / "sub");
  EXPECT_EQ(error_code([&] { files_->open_for_reading("sub"); }), kPathFileAccessError);
  put("secret", "x\r\n");
  fs::permissions(folder_ / "secret", fs::perms::none);
  // The folder is opened to all so that the refusal can only come from the file's own mode.
  fs::permissions(folder_, fs::perms::all);
  UnprivilegedScope unprivileged;
  if (!unprivileged.permissions_apply()) GTEST_SKIP() << "cannot drop root rights, so permission bits are ignored";
  EXPECT_EQ(error_code([&] { files_->open_for_reading("secret"); }), kPermissionDenied);
}

TEST_F(PosixFileSystemTest, OutputDroppedWithoutCommitLeavesTheOldFile) {
  put("PELM.DAT", "old\r\n");
  {
    // Leaving this block destroys the output uncommitted, which drops its TemporaryFile and with
    // it the file on disk.
    auto out = files_->create_replacing("PELM.DAT");
    out->write_line("new");
    EXPECT_EQ(names().size(), 2U);  // the temporary beside the old file
  }
  EXPECT_EQ(bytes_of("PELM.DAT"), "old\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"PELM.DAT"});
}

TEST_F(PosixFileSystemTest, WriteProtectionIsRespected) {
  put("PELM.DAT", "old\r\n");
  fs::permissions(folder_ / "PELM.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A rename needs write permission on the folder only, so here it would succeed over a read-only
  // file. The refusal has to come from a check of the file's mode.
  fs::permissions(folder_, fs::perms::all);
  {
    // The rights must be back before the folder's mode is changed below, as only its owner or root
    // may do that.
    UnprivilegedScope unprivileged;
    if (!unprivileged.permissions_apply()) GTEST_SKIP() << "cannot drop root rights, so permission bits are ignored";
    // A read-only file in a writable folder, then a read-only folder.
    EXPECT_EQ(error_code([&] { files_->create_replacing("PELM.DAT"); }), kPermissionDenied);
  }
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  UnprivilegedScope unprivileged;
  EXPECT_EQ(error_code([&] { files_->create_replacing("NEW.DAT"); }), kPermissionDenied);
  EXPECT_EQ(error_code([&] { files_->create_replacing("PELM.DAT"); }), kPermissionDenied);
  // Mode 0444 on the file and 0555 on the folder still allow reading and listing, so both checks
  // work without root rights.
  EXPECT_EQ(bytes_of("PELM.DAT"), "old\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"PELM.DAT"});
}

TEST_F(PosixFileSystemTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string old_frame(800, '7');
  // Written before the limit starts, as its 800 bytes would not fit under 100.
  put("PELM.DAT", old_frame);
  int on_commit = 0, on_write = 0;
  {
    FileSizeLimit limit(100);
    auto small = files_->create_replacing("PELM.DAT");
    // Each line takes 6 bytes with its CR LF, 960 in all. That is far below the 64 KiB buffer, so
    // the disk is first touched by the flush in commit().
    for (int i = 0; i < 160; ++i) small->write_line(" 17 ");  // still in the buffer
    on_commit = error_code([&] { small->commit(); });
    small.reset();

    auto big = files_->create_replacing("PELM.DAT");
    on_write = error_code([&] {
      for (int i = 0; i < 100000; ++i) big->write_line(" 255 ");
    });
  }
  EXPECT_EQ(on_commit, kDiskFull);
  EXPECT_EQ(on_write, kDiskFull);
  EXPECT_EQ(names().size(), 1U);  // the big output's temporary went with the failure
  EXPECT_EQ(bytes_of("PELM.DAT"), old_frame);
}

TEST_F(PosixFileSystemTest, AppendedLinesAreInTheFileAsTheyAreWritten) {
  put("old.csv", "old\n");
  auto file = files_->create_appending("old.csv", Existing::kReplace);
  file->append_line("one");
  EXPECT_EQ(bytes_of("old.csv"), "one\n");  // no buffer to lose at a signal
  file->append_line("two");
  EXPECT_EQ(bytes_of("old.csv"), "one\ntwo\n");
  // The refusal must also leave the existing file as it was, which the next check confirms.
  EXPECT_EQ(error_code([&] { files_->create_appending("old.csv", Existing::kRefuse); }), kPathFileAccessError);
  EXPECT_EQ(bytes_of("old.csv"), "one\ntwo\n");
  files_->create_appending("new.csv", Existing::kRefuse)->append_line("x");
  EXPECT_EQ(bytes_of("new.csv"), "x\n");
  // A path of its own is taken as it is, not inside the folder.
  const fs::path elsewhere = folder_ / "sub";
  fs::create_directory(elsewhere);
  files_->create_appending((elsewhere / "a.csv").string(), Existing::kReplace)->append_line("y");
  EXPECT_EQ(bytes_of("sub/a.csv"), "y\n");
  EXPECT_EQ(error_code([&] { files_->create_appending("sub", Existing::kReplace); }), kPathFileAccessError);
}

TEST_F(PosixFileSystemTest, ALineThatDoesNotFitIsTakenBackWhole) {
  const std::string line(30, '7');
  int code = 0;
  {
    FileSizeLimit limit(100);  // room for three lines and part of a fourth
    auto file = files_->create_appending("r.csv", Existing::kReplace);
    code = error_code([&] {
      // A line takes 31 bytes with its newline, so three fill 93 of the 100. The fourth could
      // still put 7 bytes in the file, and those must be gone again when the error arrives.
      for (int i = 0; i < 10; ++i) file->append_line(line);
    });
  }
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(bytes_of("r.csv"), line + "\n" + line + "\n" + line + "\n");
}

TEST_F(PosixFileSystemTest, NamesMayBePathsAndTheTemporaryLiesBesideTheTarget) {
  fs::create_directory(folder_ / "sub");
  PosixFileSystem here;  // the current folder, as the program's
  for (const std::string& path : {(folder_ / "sub" / "a.dat").string(), (folder_ / "b.dat").string()}) {
    auto out = here.create_replacing(path);
    out->write_line("x");
    // Not in the current folder: the rename must stay on the target's file system.
    bool beside = false;
    // This has to look before commit(), while the temporary still exists; for "a.dat" its name
    // starts with ".a.dat".
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      beside = beside || entry.path().filename().string().starts_with("." + fs::path(path).filename().string());
    }
    EXPECT_TRUE(beside) << path;
    out->commit();
    EXPECT_EQ(here.open_for_reading(path)->read_line(16), "x");
  }
  // A relative path is taken from the file system's folder.
  files_->create_replacing("sub/c.dat")->commit();
  // An output committed with nothing written still makes its file, an empty one.
  EXPECT_TRUE(fs::exists(folder_ / "sub" / "c.dat"));
  EXPECT_EQ((std::vector<std::string>{"b.dat", "sub"}), names());
}

}  // namespace
}  // namespace pelm
