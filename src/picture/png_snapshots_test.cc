/*
 * Runs PngSnapshots with a fixed clock, made-up fonts and a real temporary folder, so that file
 * names and pixels can be foretold exactly. The fixture creates the folder before each test and
 * removes it afterwards. The tests cover the names, the choice of a free one, and the failures of
 * disk, folder and fonts, which must come back as messages and leave no file.
 */
#include "picture/png_snapshots.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/error.h"
#include "support/file_size_limit.h"
#include "files/binary_file.h"
#include "files/posix_file_system.h"
#include "picture/png_file.h"
#include "support/unprivileged_scope.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

// Glyphs that differ from byte to byte, so a picture shows which text it
// was drawn from.
BitmapFont test_font(int height) {
  std::vector<std::uint32_t> rows;
  for (int byte = 0; byte < 256; ++byte) {
    // The rows of one glyph lie together, top row first. In the 16-row font 'A', which is 65, has
    // the rows 65 to 80; the mask wraps sums past 255 to stay within 8 bits.
    for (int y = 0; y < height; ++y) rows.push_back(static_cast<std::uint32_t>((byte + y) & 0xFF));
  }
  return BitmapFont(8, height, std::move(rows));
}

Fonts test_fonts() { return {test_font(16), test_font(8)}; }

// 2026-12-22 14:03:07.250 where local time is an hour ahead of UTC.
LocalTime moment() {
  using namespace std::chrono;
  const auto utc = sys_days{year{2026} / 12 / 22} + hours(13) + minutes(3) + seconds(7) + milliseconds(250);
  // 13:03:07.250 UTC and 60 minutes give 14:03:07 in the names, as the quarter second is cut off.
  return {utc, minutes(60)};
}

class FixedWallClock : public WallClock {
 public:
  explicit FixedWallClock(LocalTime time) : time_(time) {}
  LocalTime local_now() override { return time_; }

 private:
  LocalTime time_;
};

class PngSnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-shots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // One test takes away the right to write to the folder; without giving it back, the files in
    // it could not be deleted.
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }
  PngSnapshots snapshots(PngSnapshots::FontSource fonts = test_fonts) {
    return PngSnapshots(clock_, files_, folder_.string(), std::move(fonts));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(found.begin(), found.end());
    return found;
  }
  Image picture(const std::string& name) const {
    const auto bytes = read_binary_file((folder_ / name).string(), kAnyPicture);
    // Throwing makes a missing file fail the test with its name, where a bare dereference would be
    // undefined.
    if (!bytes) throw std::runtime_error("no file " + name);
    return decode_png(*bytes);
  }

  fs::path folder_;
  // PngSnapshots holds references to the clock and the file system, so both are members of the
  // fixture and outlast each object that snapshots() returns.
  FixedWallClock clock_{moment()};
  PosixFileSystem files_;
};

Screen text_screen(std::string_view words) {
  Screen screen;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Rows and columns count from 1, so the first letter lands in row 3, column 1.
    screen.text.at(3, static_cast<int>(i) + 1) = Cell{static_cast<std::uint8_t>(words[i]), 14, 1, true};
  }
  return screen;
}

TEST(SnapshotName, StampOfTheSecondThenANumber) {
  using namespace std::chrono;
  EXPECT_EQ(snapshot_name(moment(), 1), "pelm-20261222-140307.png");
  EXPECT_EQ(snapshot_name(moment(), 2), "pelm-20261222-140307-2.png");
  // Local time across midnight and a year from UTC, behind it.
  const LocalTime new_year{sys_days{year{2027} / 1 / 1} + hours(2) + minutes(4) + seconds(5), -hours(5)};
  // 02:04:05 UTC on 1 January 2027 less five hours is 21:04:05 on 31 December 2026: day, month and
  // year all change.
  EXPECT_EQ(snapshot_name(new_year, 13), "pelm-20261231-210405-13.png");
}

// Pictures in one second take the next free name, passing over a file that
// was there before without touching it; each holds the page it was taken of.
TEST_F(PngSnapshotsTest, PicturesOfOneSecondTakeTheNextFreeName) {
  std::ofstream(folder_ / "pelm-20261222-140307-2.png") << "not mine";
  PngSnapshots shots = snapshots();
  Screen graphics;
  graphics.mode = ScreenMode::kGraphics;
  // One pixel in the first cell and a letter in the last make the picture depend on both the
  // bitmap and the overlay.
  graphics.bitmap.set(5, 7);
  graphics.overlay.at(25, 80).ch = 'Z';
  const Screen screens[] = {text_screen("ONE"), graphics, text_screen("THREE")};
  // The first picture takes the plain name. The second finds that and -2 in use and gets -3, and
  // the third gets -4.
  const char* expected[] = {"pelm-20261222-140307.png", "pelm-20261222-140307-3.png", "pelm-20261222-140307-4.png"};
  for (int i = 0; i < 3; ++i) {
    const SnapshotResult result = shots.save(screens[i]);
    const std::string path = (folder_ / expected[i]).string();
    EXPECT_EQ(result.file, path);
    EXPECT_EQ(result.message, "screen saved as " + path);
    EXPECT_EQ(picture(expected[i]), render_screen(screens[i], test_fonts())) << expected[i];
  }
  std::ifstream old(folder_ / "pelm-20261222-140307-2.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "not mine");
  // Three pictures and the file that was there before.
  EXPECT_EQ(names().size(), 4U) << "no temporary left";
}

TEST_F(PngSnapshotsTest, InTheWorkingFolderTheNameIsBare) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  const SnapshotResult result = PngSnapshots(clock_, files_, ".", test_fonts).save(text_screen("A"));
  // The working folder belongs to the whole process, so it is put back before anything is checked.
  fs::current_path(before);
  EXPECT_EQ(result.message, "screen saved as pelm-20261222-140307.png");
  EXPECT_EQ(names(), std::vector<std::string>{"pelm-20261222-140307.png"});
}

TEST_F(PngSnapshotsTest, AFullDiskSaysWhyAndLeavesNothing) {
  PngSnapshots shots = snapshots();
  SnapshotResult result;
  {
    // The limit ends with this block, so it cannot disturb the checks below; result is declared
    // outside to outlive it.
    FileSizeLimit limit(100);  // a picture takes several kilobytes
    result = shots.save(text_screen("FULL"));
  }
  EXPECT_EQ(result.file, std::nullopt);
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(result.message.rfind("screen not saved: ", 0), 0U) << result.message;
  EXPECT_NE(result.message.find(std::strerror(EFBIG)), std::string::npos) << result.message;
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(PngSnapshotsTest, AFolderThatCannotBeWrittenSaysWhy) {
  // Reading and searching stay allowed, so names() can still list the folder; only writing is
  // taken away. Others get the same rights because the save may run as a user who does not own the
  // folder.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  SnapshotResult result;
  {
    const UnprivilegedScope nobody;
    // The superuser is not held back by permission bits, so where those rights cannot be dropped
    // the save would succeed and the test would prove nothing.
    if (!nobody.permissions_apply()) GTEST_SKIP() << "cannot give up the superuser's rights";
    result = snapshots().save(text_screen("RO"));
  }
  EXPECT_EQ(result.file, std::nullopt);
  EXPECT_EQ(result.message.rfind("screen not saved: ", 0), 0U) << result.message;
  EXPECT_NE(result.message.find(std::strerror(EACCES)), std::string::npos) << result.message;
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(PngSnapshotsTest, MissingFontsSayWhichPackageAndAreAskedForAgain) {
  int loads = 0;
  PngSnapshots shots = snapshots([&loads]() -> Fonts {
    ++loads;
    throw Error(kFileNotFound, "no code page 437 font");
  });
  const SnapshotResult result = shots.save(text_screen("X"));
  EXPECT_EQ(result.file, std::nullopt);
  // The loader's own text is replaced: for kFileNotFound, save() names the package instead.
  EXPECT_EQ(result.message, "screen not saved: the console-data fonts are not installed");
  shots.save(text_screen("X"));
  // The failed load left nothing behind, so the second save called the loader again.
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pelm
