#include "storage/recording_values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelm {
namespace {

// What the 160 values of a frame and the commas between them can take.
constexpr std::size_t kShortestValues = Frame::kDataCells * 2 - 1;
constexpr std::size_t kLongestValues = Frame::kDataCells * 4 - 1;
constexpr std::size_t kLongestValue = 3;
constexpr std::size_t kWord = 8;

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kTopBits = 0x80 * kEveryByte;
constexpr std::uint64_t kLow7 = 0x7F * kEveryByte;
constexpr std::uint64_t kZerosWord = 0x2C302C302C302C30ULL;  // "0,0,0,0," with the first byte lowest

// Eight bytes, the first in the lowest bits whatever the machine's order.
std::uint64_t word_at(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The top bit of each byte of `word` that is a comma.
std::uint64_t comma_tops(std::uint64_t word) {
  const std::uint64_t zeros = word ^ (',' * kEveryByte);  // a comma's byte becomes 0
  return ~(((zeros & kLow7) + kLow7) | zeros | kLow7);
}

// The top bit of each byte of `word` that is no digit: its top bit set,
// below '0', or from ':' on (no byte's sum or difference reaches the next).
std::uint64_t non_digit_tops(std::uint64_t word) {
  const std::uint64_t from_zero = (word | kTopBits) - '0' * kEveryByte;
  const std::uint64_t from_colon = (word & kLow7) + (0x80 - ':') * kEveryByte;
  return (word | ~from_zero | from_colon) & kTopBits;
}

// The top bits of eight bytes as eight bits, the first byte's lowest: each
// lands on bit 56 + its byte's number, none on another's.
std::uint64_t byte_flags(std::uint64_t tops) { return ((tops >> 7) * 0x0102040810204080ULL) >> 56; }

// Which of the three bytes before a comma (read as one with it) are a
// value's digits, by its length, as numbers.
constexpr std::array<std::uint32_t, 4> kDigitsOfLength = {0, 0x0F0000U, 0x0F0F00U, 0x0F0F0FU};

// The value whose last digit lies just before `comma`, of `length` digits
// (1 to 3), without a branch on how many it has: a frame's values keep
// changing between one, two and three, which no branch predictor learns.
unsigned value_before(const char* comma, std::size_t length) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, comma - kLongestValue, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap32(bytes);
  bytes &= kDigitsOfLength[length & 3];
  return (bytes & 0xFFU) * 100 + ((bytes >> 8) & 0xFFU) * 10 + (bytes >> 16);
}

// The bits of the first `count` bytes of a block.
std::uint64_t first_bytes(std::size_t count) {
  return count >= kValueBlockBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

}  // namespace

ValueBlock value_block_by_words(const char* at) {
  ValueBlock block;
  std::uint64_t strays = 0, other_than_zeros = 0;
  for (std::size_t word = 0; word < kValueBlockBytes / kWord; ++word) {
    const std::uint64_t bytes = word_at(at + word * kWord);
    const std::uint64_t commas = comma_tops(bytes);
    strays |= non_digit_tops(bytes) & ~commas;
    block.commas |= byte_flags(commas) << (word * kWord);
    other_than_zeros |= bytes ^ kZerosWord;
  }
  block.stray = strays != 0;
  block.all_zeros = other_than_zeros == 0;
  return block;
}

#if defined(__SSE2__)
ValueBlock value_block(const char* at) {
  constexpr std::size_t kLane = 16;
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i below_zero = _mm_set1_epi8('0' - 1), above_nine = _mm_set1_epi8('9' + 1);
  const __m128i zeros = _mm_set1_epi16(0x2C30);  // "0,", the first byte lowest
  ValueBlock block;
  unsigned strays = 0, zeros_seen = 0xFFFFU;
  for (std::size_t lane = 0; lane < kValueBlockBytes / kLane; ++lane) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + lane * kLane));
    // The comparisons are of signed bytes: those from 0x80 on lie below '0'.
    const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(bytes, below_zero), _mm_cmplt_epi8(bytes, above_nine));
    const auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
    strays |= ~(commas | static_cast<unsigned>(_mm_movemask_epi8(digits))) & 0xFFFFU;
    block.commas |= std::uint64_t{commas} << (lane * kLane);
    zeros_seen &= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zeros)));
  }
  block.stray = strays != 0;
  block.all_zeros = zeros_seen == 0xFFFFU;
  return block;
}
#else
ValueBlock value_block(const char* at) { return value_block_by_words(at); }
#endif

// 64 bytes at a time from the start of a value: all their commas are found
// at once, and each value is read from the bytes before its own comma.
bool read_frame_values(std::string_view line, RawFrame& frame) {
  if (line.size() < kShortestValues || line.size() > kLongestValues) return false;
  // The values between room for a first value's bytes before it and a comma
  // after the last, so that it ends as the others do; then digits to the
  // end of its block, which hold no comma.
  std::array<char, kLongestValue + kLongestValues + 1 + kValueBlockBytes> text;
  std::memset(text.data(), ',', kLongestValue);
  char* const values = text.data() + kLongestValue;
  const std::size_t size = line.size();
  std::memcpy(values, line.data(), size);
  values[size] = ',';
  std::memset(values + size + 1, '0', kValueBlockBytes);
  // Room for every value the commas of a block can make past the 160th.
  std::array<std::uint8_t, Frame::kDataCells + kValueBlockBytes> read;
  std::size_t count = 0, start = 0;
  unsigned all_values = 0;  // a value past 255 sets a bit above the first eight
  while (start <= size) {
    const ValueBlock block = value_block(values + start);
    if (block.stray) return false;
    if (block.all_zeros) {
      std::fill_n(read.data() + count, kValueBlockBytes / 2, std::uint8_t{0});
      count += kValueBlockBytes / 2;
      start += kValueBlockBytes;
    } else {
      // A comma first or after a comma is a value without digits; four
      // digits in a row are one too many; a block without a comma does not
      // end on a value. Either way, no frame.
      const std::uint64_t digits = ~block.commas & first_bytes(size + 1 - start);
      const bool empty_value = (block.commas & ((block.commas << 1) | 1)) != 0;
      const bool long_value = (digits & (digits << 1) & (digits << 2) & (digits << 3)) != 0;
      if (block.commas == 0 || empty_value || long_value) return false;
      std::size_t from = start;
      for (std::uint64_t commas = block.commas; commas != 0; commas &= commas - 1) {
        const std::size_t comma = start + static_cast<std::size_t>(std::countr_zero(commas));
        const unsigned value = value_before(values + comma, comma - from);
        all_values |= value;
        read[count++] = static_cast<std::uint8_t>(value);
        from = comma + 1;
      }
      start = from;
    }
    if (count > Frame::kDataCells) return false;
  }
  if (all_values > 255 || count != Frame::kDataCells) return false;
  std::copy_n(read.begin(), Frame::kDataCells, frame.begin());
  return true;
}

}  // namespace pelm
