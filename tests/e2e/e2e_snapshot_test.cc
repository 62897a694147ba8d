// F12 in the real program in a real terminal: build/pelm --simulate in
// tmux saves the title screen and the relief as PNG files, and each holds
// exactly the picture of the screen the program shows at that moment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files/binary_file.h"
#include "picture/png_file.h"
#include "picture/screen_renderer.h"
#include "support/program_screens.h"
#include "support/tmux_session.h"
#include "support/test_support.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

// Bounds the slow waits: the program's start, each picture's arrival and the exit. It is a limit
// and not a delay, since each wait ends as soon as its condition holds.
constexpr auto kGenerous = std::chrono::seconds(15);

std::vector<fs::path> pictures_in(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The folder also holds the frame file, so both ends of the name are checked.
    if (name.starts_with("pelm-") && name.ends_with(".png")) found.push_back(entry.path());
  }
  return found;
}

// The new picture once `count` of them are there; the file appears whole.
std::optional<fs::path> wait_for_picture(const fs::path& dir, std::vector<fs::path>& seen, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const fs::path& path : pictures_in(dir)) {
      // `seen` carries the pictures from call to call, and `count` is the total after the new one.
      // With the title already in `seen`, the next unknown path makes the size 2 and is returned
      // for count 2. A count already reached on entry would never match and would end in nullopt.
      if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
      seen.push_back(path);
      if (seen.size() == count) return path;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

TEST(SnapshotInTerminal, F12SavesTheTitleAndTheReliefAsTheyAreShown) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::optional<Fonts> fonts;
  // The expected pictures are drawn with these fonts, so a machine without them skips before
  // anything is created or started.
  try {
    fonts = load_console_fonts();
  } catch (const Error& e) {
    GTEST_SKIP() << e.what();
  }
  // mkdtemp writes the real name over the six X's in place, so `pattern` must be writable and
  // afterwards is the folder's path.
  std::string pattern = fs::temp_directory_path() / "pelm_shot_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string frame_file = ridge_frame_file();
  // The same bytes feed the program here and title_and_relief below. The unnamed stream closes at
  // the end of the statement, so the file is complete before the program starts.
  std::ofstream(dir / kFrameFileName, std::ios::binary) << frame_file;

  TmuxSession::Setup setup;
  setup.working_dir = dir;
  std::vector<fs::path> seen;
  std::vector<fs::path> files;
  {
    TmuxSession pelm({std::string(PELM_BINARY_DIR) + "/pelm", "--simulate"}, setup);
    ASSERT_TRUE(pelm.wait_for("PRESS SPACE TO CONTINUE", kGenerous)) << pelm.capture();
    pelm.press("F12");
    const auto title = wait_for_picture(dir, seen, 1);
    ASSERT_TRUE(title) << "no picture of the title";
    EXPECT_TRUE(pelm.wait_for("screen saved as " + title->filename().string())) << pelm.capture();
    EXPECT_TRUE(pelm.wait_for("PRESS SPACE TO CONTINUE")) << "F12 is no answer to the prompt";
    pelm.type(" ");
    ASSERT_TRUE(pelm.wait_for("choice?")) << pelm.capture();
    pelm.type("2");
    pelm.press("Enter");
    ASSERT_TRUE(pelm.wait_for("PRESS")) << pelm.capture();
    pelm.press("F12");
    const auto relief = wait_for_picture(dir, seen, 2);
    ASSERT_TRUE(relief) << "no picture of the relief";
    // This key leaves the relief, so it is typed only once the picture is there.
    pelm.type("x");
    ASSERT_TRUE(pelm.wait_for("choice?")) << pelm.capture();
    pelm.type("6");
    pelm.press("Enter");
    EXPECT_EQ(pelm.wait_exit(kGenerous), 0);
    // Title first, relief second: the comparison below pairs them with `expected` by index.
    files = {*title, *relief};
  }
  const std::vector<Screen> expected = title_and_relief(frame_file);
  ASSERT_EQ(expected.size(), 2U);
  EXPECT_EQ(expected[1].mode, ScreenMode::kGraphics);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string name = files[i].filename().string();
    // "pelm-" and ".png" take 9 characters, so a length of 24 leaves at least 15 between them, the
    // first a 2.
    EXPECT_TRUE(name.starts_with("pelm-2") && name.size() >= 24) << name;
    const auto bytes = read_binary_file(files[i].string(), kAnyPicture);
    ASSERT_TRUE(bytes);
    const Image picture = decode_png(*bytes);
    EXPECT_EQ(picture.width(), kPictureWidth);
    EXPECT_EQ(picture.height(), kPictureHeight);
    // Decoded pictures are compared, not file bytes, so the PNG compression does not matter.
    EXPECT_TRUE(picture == render_screen(expected[i], *fonts)) << name << " is not the screen's picture";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pelm::testing
