/*
 * Packs sample data with the gzip fixture and checks that gunzip() gives it back, then that cut,
 * damaged and oversized streams raise their codes.
 */
#include "picture/gunzip.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "support/gzip_fixture.h"

namespace pelm {
namespace {

// Longer than one of the unpacker's steps, and not all alike.
std::vector<std::uint8_t> sample(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  // The square is taken before the shift: i = 6 gives 36 >> 5 = 1. The first six bytes are 0, so
  // the data cannot pass for a gzip header.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * i >> 5);
  return data;
}

int error_code(const std::vector<std::uint8_t>& bytes, std::size_t limit) {
  try {
    gunzip(bytes, limit);
  } catch (const Error& e) {
    return e.code();
  }
  // 0 stands for a call that raised no Error.
  return 0;
}

TEST(Gunzip, UnpacksWhatGzipPacked) {
  const auto data = sample(200'000);
  const auto packed = gzip_bytes(data);
  EXPECT_TRUE(is_gzip(packed));
  EXPECT_FALSE(is_gzip(data));
  EXPECT_EQ(gunzip(packed, data.size()), data);  // a limit of exactly its size is enough
  // No data fits a limit of 0: the spare byte of room stays unused.
  EXPECT_EQ(gunzip(gzip_bytes({}), 0), std::vector<std::uint8_t>{});
}

TEST(Gunzip, RefusesDamagedShortAndOversizedStreams) {
  const auto data = sample(200'000);
  const auto packed = gzip_bytes(data);
  auto cut = packed;
  cut.resize(packed.size() / 2);
  auto damaged = packed;
  damaged[3] = 0xFF;  // reserved header flags
  EXPECT_EQ(error_code(cut, data.size()), kInputPastEnd);
  EXPECT_EQ(error_code(damaged, data.size()), kPathFileAccessError);
  // One byte under the true size must already fail.
  EXPECT_EQ(error_code(packed, data.size() - 1), kPathFileAccessError);
}

}  // namespace
}  // namespace pelm
