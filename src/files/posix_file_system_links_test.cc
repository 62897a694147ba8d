// Symbolic links on the way of a write: followed as open() follows them,
// except one that another user put in a shared sticky folder such as /tmp,
// which could lead the write into any file of theirs choosing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "support/posix_file_system_fixture.h"

namespace pelm {
namespace {

constexpr uid_t kNobody = 65534;

// Each way the program writes a file, on `name`, and what a file that held
// "old\n" holds after it.
struct Write {
  std::string what;
  std::function<void(FileSystem&, const std::string&)> write;
  std::string after_old;
};

const std::vector<Write> kWrites = {
    {"replace",
     [](FileSystem& files, const std::string& name) {
       auto out = files.create_replacing(name);
       out->write_line("new");
       out->commit();
     },
     "new\r\n"},
    {"record anew",
     [](FileSystem& files, const std::string& name) {
       files.create_appending(name, Existing::kReplace)->append_line("new");
     },
     "new\n"},
    {"append",
     [](FileSystem& files, const std::string& name) {
       files.create_appending(name, Existing::kKeep)->append_line("new");
     },
     "old\nnew\n"},
};

class LinkTest : public PosixFileSystemTest {
 protected:
  void SetUp() override {
    PosixFileSystemTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "only root may make a link that belongs to another user";
    put("victim", "precious\n");
    ::chmod((folder_ / "victim").c_str(), 0640);
    fs::create_directory(folder_ / "sub");
  }
  // A folder anyone may write to, sticky, owned by `owner`.
  fs::path shared_folder(const std::string& name, uid_t owner, mode_t mode = 01777) {
    const fs::path folder = folder_ / name;
    fs::create_directory(folder);
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder;
  }
  void link(const fs::path& target, const fs::path& at, uid_t owner) {
    fs::create_symlink(target, at);
    EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0);
  }
  std::vector<std::string> names_in(const fs::path& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(LinkTest, ALinkAnotherUserPlantedInASharedFolderIsNeverFollowed) {
  const fs::path shared = shared_folder("tmp", 0);
  link(folder_ / "victim", shared / "out.csv", kNobody);
  link(folder_ / "sub", shared / "dir", kNobody);
  for (const Write& w : kWrites) {
    for (const fs::path& planted : {shared / "out.csv", shared / "dir" / "x.csv"}) {
      SCOPED_TRACE(w.what + " " + planted.string());
      try {
        w.write(*files_, planted.string());
        ADD_FAILURE() << "written through the link";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), kPermissionDenied);
        EXPECT_EQ(e.detail().subject, planted.string());
        EXPECT_NE(e.message().find("a symbolic link that another user made in a shared folder"), std::string::npos)
            << e.message();
      }
    }
  }
  EXPECT_EQ(bytes_of("victim"), "precious\n");
  EXPECT_EQ(fs::status(folder_ / "victim").permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(names_in(shared), (std::vector<std::string>{"dir", "out.csv"}));
  EXPECT_TRUE(names_in(folder_ / "sub").empty());
}

// As the kernel's rule has it: a link the user made, or the folder's owner,
// or one in a folder that is not both sticky and writable by all.
TEST_F(LinkTest, OtherLinksAreFollowedAndTheFileTheyNameIsWritten) {
  const struct {
    const char* what;
    uid_t folder_owner;
    mode_t folder_mode;
    uid_t link_owner;
  } cases[] = {
      {"the user's own link in a shared folder", kNobody, 01777, 0},
      {"the folder owner's link in its shared folder", kNobody, 01777, kNobody},
      {"another's link in a folder that is not sticky", 0, 0777, kNobody},
      {"another's link in a sticky folder that not all may write", 0, 01775, kNobody},
  };
  int number = 0;
  for (const auto& c : cases) {
    for (const Write& w : kWrites) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.what);
      put("victim", "old\n");
      ::chmod((folder_ / "victim").c_str(), 0640);
      const fs::path folder = shared_folder("f" + std::to_string(++number), c.folder_owner, c.folder_mode);
      link(folder_ / "victim", folder / "out", c.link_owner);
      w.write(*files_, (folder / "out").string());
      EXPECT_TRUE(fs::is_symlink(folder / "out")) << "the link stays";
      EXPECT_EQ(bytes_of("victim"), w.after_old);
      EXPECT_EQ(fs::status(folder_ / "victim").permissions(), static_cast<fs::perms>(0640));
      EXPECT_EQ(names_in(folder), std::vector<std::string>{"out"});
    }
  }
}

}  // namespace
}  // namespace pelm
