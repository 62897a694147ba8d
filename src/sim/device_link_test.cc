/*
 * Tries DeviceLink on a name that is already taken, in a temporary folder of the test's own. Each
 * case leaves something at that name, then makes a DeviceLink there to /dev/null, which plays the
 * new sensor's device. Either the old link is replaced and the new one goes with its object, or
 * the constructor throws and the old entry stays.
 */
#include "sim/device_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

namespace pelm::sim {
namespace {

namespace fs = std::filesystem;

class DeviceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-link-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    link_ = folder_ / "ttyPELM";
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Names that start with a dot count too, so a temporary link left by the replacement would show.
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {})); }

  // A pseudo-terminal of its own, made before any link to it.
  struct Pty {
    Pty() : master(::posix_openpt(O_RDWR | O_NOCTTY)) {
      // The name stays empty if a step fails, which the test asserts against before its cases run.
      if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) slave = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
    int master;
    std::string slave;
  };

  fs::path folder_, link_;
  Pty pty_;
};

// What a sensor killed before it could clean up leaves is taken over; what
// is anyone else's is left as it is.
TEST_F(DeviceLinkTest, AStaleLinkIsReplacedAndAnythingElseRefused) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> leave;
    bool replaced;
  } cases[] = {
      {"a link to a device that is gone", [](const fs::path& at) { fs::create_symlink("/dev/pts/pelm-gone", at); }, true},
      {"a link to the new sensor's own device", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }, true},
      {"a link to another device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, false},
      {"a link to a line whose number was given again since",
       [this](const fs::path& at) {
         fs::create_symlink(pty_.slave, at);
         // AT_SYMLINK_NOFOLLOW dates the link itself, not the terminal, an hour back. The
         // terminal's change time is then later than the link's, which marks the link as stale.
         const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
         ::utimensat(AT_FDCWD, at.c_str(), an_hour_ago, AT_SYMLINK_NOFOLLOW);
       },
       true},
      {"a link to a live sensor's line", [this](const fs::path& at) { fs::create_symlink(pty_.slave, at); }, false},
      {"a file", [](const fs::path& at) { std::ofstream(at) << "mine"; }, false},
  };
  ASSERT_FALSE(pty_.slave.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the link and not what it names; a refused case leaves its entry behind, while after
    // a replaced one there is nothing to remove.
    fs::remove(link_);
    c.leave(link_);
    if (c.replaced) {
      {
        // The inner block ends the link's life before the check that it is gone.
        const DeviceLink link(link_.string(), "/dev/null");
        EXPECT_EQ(fs::read_symlink(link_), "/dev/null");
        EXPECT_EQ(entries(), 1U) << "nothing left beside it";
      }
      EXPECT_FALSE(fs::is_symlink(link_)) << "it goes with the sensor";
    } else {
      // No destructor runs for an object whose constructor threw, so the checks below see what the
      // constructor alone left.
      EXPECT_THROW(DeviceLink(link_.string(), "/dev/null"), std::system_error);
      EXPECT_TRUE(fs::is_symlink(link_) ? fs::read_symlink(link_) != "/dev/null" : fs::is_regular_file(link_));
      EXPECT_EQ(entries(), 1U);
    }
  }
}

}  // namespace
}  // namespace pelm::sim
