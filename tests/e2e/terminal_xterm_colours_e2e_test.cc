// A real xterm under TERM=xterm, whose description has 8 colours and no
// palette to set: the program asks xterm itself, and the title frame shows
// in the screen's brown, not in the terminal's own dim yellow. With
// XTGETTCAP turned off, the palette's answer alone is what tells.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "screen/palette.h"
#include "support/x_display.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kGenerous = std::chrono::seconds(20);

std::uint32_t packed(Rgb p) { return static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b); }

// The colour most pixels have, black apart: on the title screen, the
// frame's.
std::optional<Rgb> commonest_colour(const Image& shot) {
  std::map<std::uint32_t, int> counts;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const Rgb p = shot.get(x, y);
      if (p.r + p.g + p.b > 0) ++counts[packed(p)];
    }
  }
  if (counts.empty()) return std::nullopt;
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return Rgb{static_cast<std::uint8_t>(most->first >> 16), static_cast<std::uint8_t>(most->first >> 8 & 0xFF),
             static_cast<std::uint8_t>(most->first & 0xFF)};
}

bool coloured(std::optional<Rgb> p) { return p && (p->r != p->g || p->g != p->b); }

TEST(XtermColours, TheTitleFrameIsBrownUnderTermXterm) {
  if (!XDisplay::available()) GTEST_SKIP() << "Xvfb, xterm, ImageMagick or xdotool is not installed";
  std::string pattern = fs::temp_directory_path() / "pelm_xterm_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  fs::copy_file(fs::path(PELM_SOURCE_DIR) / "pelminfo.doc", dir / "pelminfo.doc");
  const XDisplay display;
  for (const bool tcap : {true, false}) {
    SCOPED_TRACE(tcap ? "xterm as it comes" : "XTGETTCAP turned off");
    const std::string tcap_ops = std::string("XTerm*allowTcapOps: ") + (tcap ? "true" : "false");
    const pid_t xterm = display.start({"xterm", "-tn", "xterm", "-xrm", tcap_ops, "-geometry", "80x26+0+0", "-fn",
                                       "10x20", "-e", std::string(PELM_BINARY_DIR) + "/pelm", "--simulate"},
                                      dir.string(), (dir / "xterm.log").string());
    ASSERT_GT(xterm, 0);
    const std::optional<std::string> window = display.wait_for_window("xterm", kGenerous);
    ASSERT_TRUE(window) << "no xterm window: " << std::ifstream(dir / "xterm.log").rdbuf();
    std::optional<Rgb> frame;
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!coloured(frame) && std::chrono::steady_clock::now() < deadline) {
      frame = commonest_colour(display.screenshot(*window));
      if (!coloured(frame)) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(coloured(frame)) << "no title screen";
    EXPECT_EQ(packed(*frame), packed(kVgaPalette[6])) << std::hex << "the frame is " << packed(*frame);
    display.type(*window, " ");
    display.type(*window, "6");
    display.press(*window, "Return");
    EXPECT_EQ(wait_for_exit(xterm, kGenerous), 0);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pelm::testing
