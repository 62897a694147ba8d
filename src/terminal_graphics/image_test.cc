/*
 * Checks the picture encoders by decoding what they write and comparing it with the picture that
 * went in. Sixel goes back through libsixel's decoder; kitty output is taken apart with a regular
 * expression, its payloads joined, and the PNG read back through from_base64 and decode_png. The
 * exact comparisons for sixel hold only for colours made of whole percents, and sample uses no
 * others. fit_image is checked against pixels worked out by hand and against a plain index
 * formula.
 */
#include "terminal_graphics/image.h"

#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>
#include <regex>

#include "picture/png_file.h"

namespace pelm {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBrown{153, 102, 0};  // whole percents, which sixel carries exactly

// A picture with lines one pixel wide and a few colours, odd in size so
// the last sixel band and the last base64 group are partial.
Image sample(int width, int height) {
  Image image(width, height);
  for (int x = 0; x < width; ++x) image.set(x, height / 2, kWhite);
  // A diagonal that starts again at the left edge: in 7 x 13, row 7 is back at x 0. Drawn after
  // the white line, it covers a pixel of it.
  for (int y = 0; y < height; ++y) image.set(y % width, y, kBrown);
  image.set(width - 1, height - 1, Rgb{51, 204, 255});
  return image;
}

// libsixel's own decoder: what a terminal makes of the bytes.
Image decode_sixel(const std::string& sixel) {
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int width = 0, height = 0, colors = 0;
  std::string bytes = sixel;
  const SIXELSTATUS status = sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &pixels, &width, &height, &palette,
                                              &colors, nullptr);
  if (SIXEL_FAILED(status)) throw std::runtime_error("not sixel");
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* c = palette + 3 * pixels[y * width + x];
      image.set(x, y, Rgb{c[0], c[1], c[2]});
    }
  }
  std::free(pixels);
  std::free(palette);
  return image;
}

TEST(SixelImage, DecodesToTheSamePixels) {
  // 401 rows are 66 bands and 5 rows over, 13 are two bands and 1 over, and 6 are just one band.
  for (const Image& image : {sample(641, 401), sample(7, 13), sample(3, 6), Image(640, 400), Image(9, 9, kWhite)}) {
    const std::string sixel = sixel_image(image);
    EXPECT_TRUE(sixel.starts_with("\033P")) << "a device control string";
    EXPECT_TRUE(sixel.ends_with("\033\\"));
    EXPECT_EQ(decode_sixel(sixel), image) << image.width() << " x " << image.height();
  }
}

TEST(SixelImage, OtherLevelsComeWithinOne) {
  const Image decoded = decode_sixel(sixel_image(Image(4, 6, Rgb{170, 85, 1})));
  const Rgb got = decoded.get(3, 3);
  // None of the levels is a whole percent: 170 is 66.7, for one. Off by one each, the three add up
  // to 3.
  EXPECT_LE(std::abs(got.r - 170) + std::abs(got.g - 85) + std::abs(got.b - 1), 3);
}

TEST(SixelImage, RefusesWhatSixelCannotCarry) {
  Image many(300, 1);
  for (int x = 0; x < 300; ++x) many.set(x, 0, Rgb{static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(x >> 8), 0});
  EXPECT_THROW(sixel_image(many), std::invalid_argument);
  // Six rows are enough, so here it is the width of 0 that is refused; below, 5 rows are one short
  // of a band.
  EXPECT_THROW(sixel_image(Image(0, 6)), std::invalid_argument);
  EXPECT_THROW(sixel_image(Image(8, 5)), std::invalid_argument);
}

std::vector<std::uint8_t> from_base64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // Old bits are pushed out at the top, and the cast below keeps the low eight. For QUI= two
    // digits make 1044, and 1044 >> 4 is 65; the third leads to 16706, whose low byte is 66.
    group = group << 6 | static_cast<std::uint32_t>(digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(group >> bits));
    }
  }
  return out;
}

// Each piece is one graphics command; the first carries the keys, all but
// the last say more follows, and the payloads joined are the PNG.
TEST(KittyImage, PiecesOfAPngThatShowOverTheCells) {
  Image image = sample(800, 500);
  std::uint32_t noise = 1;  // pixels no compression can fold: many pieces
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 800; ++x) {
      // Unsigned arithmetic wraps, so this generator gives the same pixels in each run; the upper
      // bytes are taken because its low bits soon repeat.
      noise = noise * 1103515245 + 12345;
      image.set(x, y, Rgb{static_cast<std::uint8_t>(noise >> 24), static_cast<std::uint8_t>(noise >> 16), 0});
    }
  }
  const std::string bytes = kitty_image(image, 77, 80, 25);
  const std::regex command("\033_G([^;]*);([^\033]*)\033\\\\");
  std::string payload;
  std::vector<std::string> keys;
  std::size_t covered = 0;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), command); it != std::sregex_iterator(); ++it) {
    keys.push_back((*it)[1]);
    EXPECT_LE((*it)[2].length(), 4096);
    payload += (*it)[2];
    // The iterator skips what does not match, so only the sum of the lengths shows stray bytes.
    covered += static_cast<std::size_t>(it->length());
  }
  EXPECT_EQ(covered, bytes.size()) << "nothing between the commands";
  ASSERT_GE(keys.size(), 2U) << "a picture of this size takes several pieces";
  EXPECT_EQ(keys.front(), "a=T,f=100,i=77,C=1,c=80,r=25,q=2,m=1");
  for (std::size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], "q=2,m=1");
  EXPECT_EQ(keys.back(), "q=2,m=0");
  EXPECT_EQ(decode_png(from_base64(payload)), image);
  EXPECT_EQ(kitty_delete(77), "\033_Ga=d,d=I,i=77,q=2\033\\");
}

TEST(KittyImage, ASmallPictureIsOnePiece) {
  const std::string bytes = kitty_image(Image(2, 2, kWhite), 5, 80, 25);
  EXPECT_TRUE(bytes.starts_with("\033_Ga=T,f=100,i=5,C=1,c=80,r=25,q=2,m=0;")) << bytes.substr(0, 60);
  EXPECT_EQ(bytes.find("\033_G", 1), std::string::npos);
}

TEST(FitImage, SmallerKeepsThinLinesLargerRepeatsPixels) {
  Image lines(8, 4);
  for (int y = 0; y < 4; ++y) lines.set(5, y, kWhite);  // one column in the right half
  for (int x = 0; x < 8; ++x) lines.set(x, 1, kBrown);  // one row
  // Each result pixel covers 2 x 2. Pixel (5, 1) is brown, but (5, 0) above it is white, so (2, 0)
  // comes out white.
  const Image half = fit_image(lines, 4, 2);
  for (int y = 0; y < 2; ++y) EXPECT_EQ(half.get(2, y), kWhite) << "column 5 falls in column 2, row " << y;
  EXPECT_EQ(half.get(0, 0), kBrown) << "row 1 falls in row 0";
  EXPECT_EQ(half.get(0, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(half.get(3, 0), kBrown);

  const Image bigger = fit_image(lines, 10, 5);  // 1.25 times: some pixels twice
  for (int y = 0; y < 5; ++y) {
    // Columns 0 and 4 come twice: x 0 and 1 give 0, and x 5 and 6 give 4.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(bigger.get(x, y), lines.get(x * 8 / 10, y * 4 / 5)) << x << ", " << y;
  }
  EXPECT_EQ(fit_image(lines, 8, 4), lines);
  EXPECT_THROW(fit_image(lines, 0, 4), std::invalid_argument);
}

}  // namespace
}  // namespace pelm
