/*
 * Makes uids by drawing two 64-bit numbers, fixing the version and variant bits, and writing them
 * as hex with dashes; is_uid() checks only the form, not those bits.
 */
#include "station/uid.h"

#include <array>

namespace pelm::station {
namespace {

std::uint64_t entropy() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Positions in the finished text, in ascending order: each insertion then already counts the
// dashes before it.
constexpr std::array<int, 4> kDashesAt = {8, 13, 18, 23};

}  // namespace

UidMaker::UidMaker() : random_(entropy()) {}

std::string UidMaker::next() {
  std::uint64_t high = random_(), low = random_();
  // Bits 12 to 15 are the 13th hex digit, index 14 once two dashes stand before it.
  high = (high & ~0xF000ULL) | 0x4000ULL;                            // version 4
  low = (low & ~(0xC0ULL << 56)) | (0x80ULL << 56);                  // the variant of RFC 4122
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (int shift = 60; shift >= 0; shift -= 4) hex += kHex[(high >> shift) & 0xF];
  for (int shift = 60; shift >= 0; shift -= 4) hex += kHex[(low >> shift) & 0xF];
  for (const int at : kDashesAt) hex.insert(static_cast<std::size_t>(at), 1, '-');
  return hex;
}

bool is_uid(const std::string& text) {
  // Upper-case hex digits are refused, as next() writes none.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace pelm::station
