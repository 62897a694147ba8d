// What the collector does with a message from the broker: the topic read,
// the payload decoded within its limits, an inspection taken from it. On
// any input each step either refuses with a pelm::Error or gives a value
// that goes through encoding again unchanged: a payload decoded, encoded
// and decoded is the payload decoded, and an inspection read from it is
// read the same from its own metrics.
//
// The first byte splits the input: that many bytes (up to 64) are the
// topic, the rest the payload.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fuzz_input.h"
#include "sparkplug/inspection_metrics.h"
#include "sparkplug/payload.h"
#include "sparkplug/topic.h"

namespace {

constexpr const char* kTarget = "fuzz_sparkplug_payload";

// NaN compares unequal to itself; a payload holding one is compared by its
// bytes instead.
bool has_nan(const pelm::sparkplug::Payload& p) {
  for (const auto& m : p.metrics) {
    if (const float* f = std::get_if<float>(&m.value); f != nullptr && std::isnan(*f)) return true;
    if (const double* d = std::get_if<double>(&m.value); d != nullptr && std::isnan(*d)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm::sparkplug;
  if (size == 0) return 0;
  const std::size_t topic_size = std::min<std::size_t>(data[0] % 65, size - 1);
  const std::string_view topic(reinterpret_cast<const char*>(data + 1), topic_size);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + topic_size), size - 1 - topic_size);

  if (const auto parsed = parse_topic(topic)) {
    pelm::fuzz::require(topic_name(*parsed) == topic, kTarget, "a topic read does not name itself again");
  }

  Payload payload;
  try {
    payload = decode(bytes);
  } catch (const pelm::Error&) {
    return 0;
  }
  const std::string again = encode(payload);
  pelm::fuzz::require(again.size() <= kMaxPayloadBytes + 16 * kMaxMetrics, kTarget, "a decoded payload grew");
  if (!has_nan(payload)) {
    pelm::fuzz::require(decode(again) == payload, kTarget, "a decoded payload changed on its way round");
  } else {
    pelm::fuzz::require(encode(decode(again)) == again, kTarget, "a payload with NaN changed on its way round");
  }

  if (!carries_inspection(payload.metrics)) return 0;
  try {
    const InspectionReport report = inspection_of(payload.metrics);
    pelm::fuzz::require(!report.uid.empty() && std::isfinite(report.contact_area) && report.contact_area >= 0.0F,
                        kTarget, "an inspection out of bounds was taken");
    const auto metrics = inspection_metrics(report, is_historical(payload.metrics));
    pelm::fuzz::require(inspection_of(metrics) == report, kTarget, "an inspection changed on its way round");
  } catch (const pelm::Error&) {
  }
  return 0;
}
