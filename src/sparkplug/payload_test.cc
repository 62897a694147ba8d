/*
 * Checks the payload encoding in both directions: one payload compared byte for byte with a
 * literal, one sent through encode and decode and compared whole, and a set of malformed inputs
 * that decode must refuse with a device I/O error. The metric helper fills in just name, type and
 * value, so a test sets alias, timestamp or historical by hand where it needs them.
 */
#include "sparkplug/payload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/error.h"

namespace pelm::sparkplug {
namespace {

Metric metric(std::string name, DataType type, MetricValue value) {
  Metric m;
  m.name = std::move(name);
  m.type = type;
  m.value = std::move(value);
  return m;
}

// The field numbers and wire types are the protocol's: another reader of
// the plant's broker parses these bytes, not our own decoder.
TEST(SparkplugPayload, EncodesTheProtocolsFieldNumbers) {
  Payload payload;
  payload.timestamp = 1;
  payload.seq = 2;
  payload.metrics.push_back(metric("a", DataType::kString, std::string("b")));
  // Timestamp 1 is field 1; the metric is field 2 with a length of 8 (name 3 bytes, type 2, text
  // value 3); seq 2 is field 3 and comes last. The literal is split before "a" because \x01a would
  // be read as one hex escape.
  const std::string expected("\x08\x01\x12\x08\x0a\x01" "a" "\x20\x0c\x7a\x01" "b" "\x18\x02", 14);
  EXPECT_EQ(encode(payload), expected);
}

TEST(SparkplugPayload, EveryValueKindComesBackAsItWent) {
  Payload payload;
  payload.timestamp = 1767225600123ULL;
  payload.seq = 255;
  // The -5 goes in as 2^64 - 5, its two's complement pattern, and 4000000000 lies above what a
  // signed 32-bit integer can hold.
  payload.metrics = {
      metric("int64", DataType::kInt64, static_cast<std::uint64_t>(-5)),
      metric("uint32", DataType::kUInt32, std::uint64_t{4000000000U}),
      metric("float", DataType::kFloat, 0.452F),
      metric("double", DataType::kDouble, -1e300),
      metric("bool", DataType::kBoolean, true),
      metric("text", DataType::kString, std::string("rows 9\xE2\x80\x93" "12")),
      metric("bytes", DataType::kBytes, Bytes{0, 255, 7}),
      metric("null", DataType::kFloat, std::monostate{}),
  };
  payload.metrics[0].alias = 9;
  payload.metrics[1].timestamp = 42;
  payload.metrics[2].historical = true;
  EXPECT_EQ(decode(encode(payload)), payload);
}

TEST(SparkplugPayload, RefusesBytesItCannotTrust) {
  // The seq bytes 80 02 are the varint 2 x 128 = 256, one too many. In the long name, ac 02 is 300
  // and b1 02 is 305, the metric's true length, so the name's size is what breaks the limit and
  // not a wrong length.
  const struct {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"not protobuf", std::string("\xff\xff\xff", 3)},
      {"seq above 255", std::string("\x18\x80\x02", 3)},
      {"a float declared, a text given", std::string("\x12\x05\x20\x09\x7a\x01" "b", 7)},
      {"a type pelm does not read (data set)", std::string("\x12\x02\x20\x10", 4)},
      {"no data type", std::string("\x12\x03\x0a\x01" "a", 5)},
      {"a name of 300 bytes", "\x12\xb1\x02\x0a\xac\x02" + std::string(300, 'n') + std::string("\x20\x0c", 2)},
      {"larger than the limit", std::string(kMaxPayloadBytes + 1, '\0')},
  };
  for (const auto& c : cases) {
    try {
      decode(c.bytes);
      // ADD_FAILURE does not leave the loop, so the remaining cases still run after one is wrongly
      // accepted.
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), kDeviceIoError) << c.why;
    }
  }
}

}  // namespace
}  // namespace pelm::sparkplug
