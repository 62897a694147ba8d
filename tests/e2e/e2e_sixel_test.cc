// The relief at full resolution in a terminal that really shows sixel:
// build/pelm --simulate in xterm as a VT340 on a virtual X display. The
// screen's pixels where the picture sits are those of the renderer's
// picture of the relief at the terminal's cell size, and the picture goes
// when the program goes back to text.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "picture/screen_renderer.h"
#include "terminal_graphics/graphics_query.h"
#include "terminal_graphics/image.h"
#include "support/program_screens.h"
#include "support/x_display.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kGenerous = std::chrono::seconds(20);
constexpr int kRows = 26;  // a row below the screen for the message line
// How far from the screen's top left the terminal's cells may start.
constexpr int kReach = 40;

bool lit(const Image& image, int x, int y) {
  const Rgb p = image.get(x, y);
  return p.r + p.g + p.b > 3 * 128;
}

bool has_colour(const Image& shot) {
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const Rgb p = shot.get(x, y);
      if (p.r != p.g || p.g != p.b) return true;
    }
  }
  return false;
}

struct Offset {
  int x = 0;
  int y = 0;
};

// Where `picture` stands on `shot`: the first place near the top left where
// every pixel lit in the picture is lit on the screen.
std::optional<Offset> locate(const Image& shot, const Image& picture) {
  std::vector<Offset> lit_pixels;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (lit(picture, x, y)) lit_pixels.push_back({x, y});
    }
  }
  for (int oy = 0; oy <= kReach; ++oy) {
    for (int ox = 0; ox <= kReach; ++ox) {
      if (ox + picture.width() > shot.width() || oy + picture.height() > shot.height()) continue;
      const bool all = std::all_of(lit_pixels.begin(), lit_pixels.end(),
                                   [&](const Offset& p) { return lit(shot, ox + p.x, oy + p.y); });
      if (all) return Offset{ox, oy};
    }
  }
  return std::nullopt;
}

// Pixels of the picture's area on the screen that differ from it, lit or not.
int differences(const Image& shot, const Image& picture, Offset at) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += lit(shot, at.x + x, at.y + y) != lit(picture, x, y);
  }
  return count;
}

// Of the pixels lit in the picture, how many the screen still shows lit.
double still_lit(const Image& shot, const Image& picture, Offset at) {
  int lit_in_picture = 0, lit_on_screen = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (!lit(picture, x, y)) continue;
      ++lit_in_picture;
      lit_on_screen += lit(shot, at.x + x, at.y + y);
    }
  }
  return lit_in_picture == 0 ? 0 : static_cast<double>(lit_on_screen) / lit_in_picture;
}

// The cell size the program finds for xterm, which tells the system its
// window's pixels but does not answer the size queries unless allowed to.
PixelSize cell_size_of(const XDisplay& display, const std::string& window) {
  const std::optional<std::string> geometry = display.run({"xdotool", "getwindowgeometry", "--shell", window});
  TerminalGraphics terminal;
  terminal.rows = kRows;
  terminal.cols = kTextCols;
  PixelSize window_pixels;
  std::istringstream lines(geometry.value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WIDTH=")) window_pixels.width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) window_pixels.height = std::stoi(line.substr(7));
  }
  terminal.line_pixels = window_pixels;
  return cell_pixels(terminal).value_or(PixelSize{8, 16});
}

template <typename Ready>
bool wait_until(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

TEST(SixelTerminal, TheReliefShowsAtFullResolutionAndGoesWithIt) {
  if (!XDisplay::available()) GTEST_SKIP() << "Xvfb, xterm, ImageMagick or xdotool is not installed";
  std::optional<Fonts> fonts;
  try {
    fonts = load_console_fonts();
  } catch (const Error& e) {
    GTEST_SKIP() << e.what();
  }
  std::string pattern = fs::temp_directory_path() / "pelm_sixel_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string frame_file = ridge_frame_file();
  std::ofstream(dir / kFrameFileName, std::ios::binary) << frame_file;

  const XDisplay display;
  const pid_t xterm = display.start({"xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
                                     "XTerm*numColorRegisters: 256", "-geometry", "80x" + std::to_string(kRows) + "+0+0",
                                     "-fn", "10x20", "-e", std::string(PELM_BINARY_DIR) + "/pelm", "--simulate"},
                                    dir.string(), (dir / "xterm.log").string());
  ASSERT_GT(xterm, 0);
  const std::optional<std::string> window = display.wait_for_window("xterm", kGenerous);
  ASSERT_TRUE(window) << "no xterm window; xterm " << (wait_for_exit(xterm, {}) ? "ended" : "runs") << ", said: "
                      << std::ifstream(dir / "xterm.log").rdbuf();
  const PixelSize cell = cell_size_of(display, *window);

  // Keys wait for the title: typed while the program asks the terminal
  // what it can show, they would go with the answers.
  ASSERT_TRUE(wait_until([&] { return has_colour(display.screenshot(*window)); }))
      << "no title screen";
  display.type(*window, " ");
  display.type(*window, "2");
  display.press(*window, "Return");

  const Screen relief = title_and_relief(frame_file).at(1);
  const Image picture = fit_image(render_graphics_page(relief.bitmap, relief.overlay, fonts->graphics),
                                  80 * cell.width, 25 * cell.height);
  std::optional<Offset> at;
  Image shot;
  ASSERT_TRUE(wait_until([&] {
    shot = display.screenshot(*window);
    at = locate(shot, picture);
    return at.has_value();
  })) << "the relief picture is not on the screen at cells of " << cell.width << " x " << cell.height;
  EXPECT_EQ(differences(shot, picture, *at), 0) << "at " << at->x << ", " << at->y;
  EXPECT_EQ(still_lit(shot, picture, *at), 1.0);

  display.press(*window, "Return");
  EXPECT_TRUE(wait_until([&] { return still_lit(display.screenshot(*window), picture, *at) < 0.1; }))
      << "the picture stays over the menu";
  display.type(*window, "6");
  display.press(*window, "Return");
  EXPECT_EQ(wait_for_exit(xterm, kGenerous), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pelm::testing
