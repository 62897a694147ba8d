/*
 * Takes images through encode_png() and decode_png() and compares the pixels, and feeds the
 * decoder a grey file and broken bytes. The last test writes through a real file system in a
 * temporary folder and reads the file back.
 */
#include "picture/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "common/error.h"
#include "files/binary_file.h"
#include "files/posix_file_system.h"
#include "support/test_support.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

// Every pixel different from its neighbours, at a size that is no multiple
// of anything.
Image sample_image() {
  Image image(37, 11);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Red reaches 36 * 7 = 252 and green 10 * 23 = 230, so neither wraps. Blue does: at (1, 1)
      // it is 256, stored as 0.
      image.set(x, y,
                Rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 23),
                    static_cast<std::uint8_t>(x * y + 255)});
    }
  }
  return image;
}

int decode_error(const std::vector<std::uint8_t>& bytes) {
  try {
    decode_png(bytes);
  } catch (const Error& e) {
    return e.code();
  }
  // 0 means that the bytes decoded without an Error.
  return 0;
}

TEST(Png, EncodedImageDecodesToTheSamePixels) {
  const Image image = sample_image();
  const std::vector<std::uint8_t> png = encode_png(image);
  // Stops the test here if the output is too short for the index below.
  ASSERT_GE(png.size(), 8U);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(decode_png(png), image);
  const Image page(640, 400, Rgb{0, 0, 170});
  EXPECT_EQ(decode_png(encode_png(page)), page);
}

TEST(Png, GreyFileDecodesToRgb) {
  const std::uint8_t grey[] = {0, 85, 170, 255};
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  header.width = 4;
  header.height = 1;
  header.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> png(1024);
  png_alloc_size_t size = png.size();
  // size goes in as the room in the buffer and comes back as the bytes written, which the resize
  // below then keeps.
  ASSERT_TRUE(png_image_write_to_memory(&header, png.data(), &size, 0, grey, 0, nullptr));
  png.resize(size);
  const Image image = decode_png(png);
  // get() does not check its coordinates, so a wrong width must end the test before the loop.
  ASSERT_EQ(image.width(), 4);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.get(x, 0), (Rgb{grey[x], grey[x], grey[x]}));
}

TEST(Png, DamagedBytesRaiseAnError) {
  std::vector<std::uint8_t> png = encode_png(sample_image());
  std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  std::vector<std::uint8_t> flipped = png;
  flipped[png.size() / 2] ^= 0xFF;  // in the compressed data: its checksum no longer holds
  // Empty input must raise the same error as bytes with a wrong signature.
  EXPECT_EQ(decode_error({}), kPathFileAccessError);
  EXPECT_EQ(decode_error({'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0}), kPathFileAccessError);
  EXPECT_EQ(decode_error(cut), kPathFileAccessError);
  EXPECT_EQ(decode_error(flipped), kPathFileAccessError);
}

TEST(Png, WrittenFileHoldsThePicture) {
  std::string pattern = (fs::temp_directory_path() / "pelm-png-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X's, so it needs a string it may change, and
  // folder is set only afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const std::string path = (folder / "screen.png").string();
  PosixFileSystem files(folder.string());
  // The first picture differs in size and colour from the second, so a file that was not replaced
  // would fail the comparison.
  write_png_file(files, "screen.png", Image(3, 2, Rgb{9, 8, 7}));
  write_png_file(files, "screen.png", sample_image());  // replaces the first
  const auto bytes = read_binary_file(path, kAnyPicture);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(decode_png(*bytes), sample_image());
  // A single entry shows that the second write added no file and that no temporary stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pelm
