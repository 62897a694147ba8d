#include "storage/recording_values.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pelm {
namespace {

// What a block holds, a byte at a time.
ValueBlock block_by_bytes(const std::string& bytes) {
  ValueBlock block;
  block.all_zeros = true;
  for (std::size_t i = 0; i < kValueBlockBytes; ++i) {
    const char c = bytes[i];
    if (c == ',') block.commas |= std::uint64_t{1} << i;
    if (c != ',' && (c < '0' || c > '9')) block.stray = true;
    if (c != (i % 2 == 0 ? '0' : ',')) block.all_zeros = false;
  }
  return block;
}

// Both ways of reading a block agree with the bytes, for blocks of values,
// of the pattern of zeros and near it, and of the bytes next to digits and
// commas in every place (the sign bit, '/', ':', NUL, CR).
TEST(RecordingValues, BlocksReadAsTheirBytes) {
  std::vector<std::string> blocks;
  std::string zeros;
  for (std::size_t i = 0; i < kValueBlockBytes; ++i) zeros += i % 2 == 0 ? '0' : ',';
  blocks.push_back(zeros);
  blocks.push_back("," + zeros.substr(0, kValueBlockBytes - 1));  // the other phase: no block of zeros
  const std::string near = "/:\x80\xff\r\x00 +-.9,0";
  for (std::size_t i = 0; i < kValueBlockBytes; ++i) {
    for (const char c : near) {
      std::string changed = zeros;
      changed[i] = c;
      blocks.push_back(changed);
    }
  }
  std::mt19937 random(5);
  const std::string alphabet = "0123456789,,,,0000" + near;
  for (int n = 0; n < 2000; ++n) {
    std::string block;
    for (std::size_t i = 0; i < kValueBlockBytes; ++i) block += alphabet[random() % alphabet.size()];
    blocks.push_back(block);
  }
  for (const std::string& block : blocks) {
    const ValueBlock expected = block_by_bytes(block);
    EXPECT_EQ(value_block(block.data()), expected) << block;
    EXPECT_EQ(value_block_by_words(block.data()), expected) << block;
  }
}

}  // namespace
}  // namespace pelm
