#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelm::sparkplug {

// The data types of a metric, numbered as the protocol numbers them.
enum class DataType : std::uint32_t {
  kInt32 = 3,
  kInt64 = 4,
  kUInt32 = 7,
  kUInt64 = 8,
  kFloat = 9,
  kDouble = 10,
  kBoolean = 11,
  kString = 12,
  kDateTime = 13,
  kBytes = 17,
};

using Bytes = std::vector<std::uint8_t>;
// No value (a birth announces a metric's name and type before it has one),
// or the value in the form its type travels in: every integer type as its
// 64-bit pattern (a signed one in two's complement).
using MetricValue = std::variant<std::monostate, bool, std::uint64_t, float, double, std::string, Bytes>;

struct Metric {
  std::string name;
  std::optional<std::uint64_t> alias;
  DataType type = DataType::kString;
  std::optional<std::uint64_t> timestamp;  // ms since 1970, UTC
  bool historical = false;
  MetricValue value;
  bool operator==(const Metric&) const = default;
};

struct Payload {
  std::optional<std::uint64_t> timestamp;
  std::optional<std::uint64_t> seq;
  std::vector<Metric> metrics;
  bool operator==(const Payload&) const = default;
};

// What a payload from the network may hold at most; anything larger is
// refused before it is parsed. An inspection takes a few hundred bytes.
inline constexpr std::size_t kMaxPayloadBytes = 256 * 1024;
inline constexpr std::size_t kMaxMetrics = 512;
inline constexpr std::size_t kMaxNameBytes = 256;
inline constexpr std::size_t kMaxValueBytes = 64 * 1024;

std::string encode(const Payload& payload);
// Throws an Error (device I/O error, step kDecodePayload) for bytes that are
// no payload, exceed the limits above or give a metric a value that does not
// fit its type.
Payload decode(std::string_view bytes);

}  // namespace pelm::sparkplug
