#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/raw_frame.h"

namespace pelm {

// The quick reading of a recording line's 160 values, for long recordings
// read line after line; the rules are recording.h's, and any line it does
// not take is read again the slow way, which says what is wrong with it.

inline constexpr std::size_t kValueBlockBytes = 64;

// 64 bytes of values: a bit for each comma (the first byte's lowest),
// whether any byte is neither a comma nor a digit, and whether they are 32
// values of 0 ("0,0,...,0,").
struct ValueBlock {
  std::uint64_t commas = 0;
  bool stray = false;
  bool all_zeros = false;
  bool operator==(const ValueBlock&) const = default;
};

// With the machine's vector instructions where it has them (16 bytes at a
// time), else eight bytes at a time; both give the same.
ValueBlock value_block(const char* at);
ValueBlock value_block_by_words(const char* at);

// The values of a line after its time and comma: 160 of one to three
// digits, 0..255, between commas. False for anything else.
bool read_frame_values(std::string_view values, RawFrame& frame);

}  // namespace pelm
