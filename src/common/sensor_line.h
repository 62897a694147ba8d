#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "common/frame.h"

// The facts of the line to the sensor, for the program's side and the
// simulated sensor's side alike.
namespace pelm::line {

// 9600 baud, 8 data bits, no parity, 2 stop bits: with the start bit, 11
// bits carry one byte.
inline constexpr int kBaud = 9600;
inline constexpr int kDataBits = 8;
inline constexpr int kStopBits = 2;
inline constexpr int kBitsPerByte = 1 + kDataBits + kStopBits;
inline constexpr std::chrono::nanoseconds kByteTime{kBitsPerByte * 1'000'000'000LL / kBaud};

// The one command the sensor knows: ESC [ ? 1 ; 1 L CR asks for one scan.
inline constexpr std::array<std::uint8_t, 8> kScanRequest = {0x1B, 0x5B, 0x3F, 0x31, 0x3B, 0x31, 0x4C, 0x0D};

// The reply: one raw value (0..255) per element in row order, rows 1..16,
// columns 1..10 within a row, with no header and no checksum.
inline constexpr int kReplyBytes = Frame::kDataCells;
inline constexpr std::chrono::nanoseconds kReplyTime = kReplyBytes * kByteTime;

// The most frames a second the line carries: a request and its reply back
// to back, nothing between (5.19).
inline constexpr double kMostFramesPerSecond =
    1e9 / static_cast<double>(((static_cast<long long>(kScanRequest.size()) + kReplyBytes) * kByteTime).count());

}  // namespace pelm::line
