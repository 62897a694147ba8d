/*
 * Translates between Payload and the Sparkplug B protobuf message. encode copies the fields over,
 * and put_value picks the wire field from the kind of value held. decode checks the size, form and
 * metric count first, then hands each metric to take_metric, which settles the data type before
 * take_value reads the value. One refused metric throws an Error, so no partial Payload is
 * returned.
 */
#include "sparkplug/payload.h"

#include <type_traits>

#include "common/error.h"
#include "common/outside_text.h"
#include "common/steps.h"
#include "sparkplug_b.pb.h"

namespace pelm::sparkplug {
namespace {

using WireMetric = wire::Payload::Metric;

[[noreturn]] void refuse(const std::string& reason) {
  ErrorDetail detail;
  detail.what = "cannot read a message from the broker";
  detail.reason = reason;
  throw Error(kDeviceIoError, detail);
}

// A name from the network, fit for a message line or a log: at most 64
// bytes of it, its control characters spelt out.
std::string shown(std::string_view name) { return escape_controls(name.substr(0, 64)); }

bool is_integer(DataType type) {
  switch (type) {
    case DataType::kInt32:
    case DataType::kInt64:
    case DataType::kUInt32:
    case DataType::kUInt64:
    case DataType::kDateTime:
      return true;
    default:
      return false;
  }
}

// The 32-bit types travel in int_value, the 64-bit ones in long_value.
bool is_narrow(DataType type) { return type == DataType::kInt32 || type == DataType::kUInt32; }

// The held kind picks the field; metric.type matters only for integers. A kind that does not suit
// the type is written as it is, and take_value refuses it on reading.
void put_value(const Metric& metric, WireMetric& out) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.set_is_null(true);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.set_boolean_value(value);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          if (is_narrow(metric.type)) {
            // The cast keeps the low 32 bits. A kInt32 of 161 goes into int_value, and take_value
            // brings it back as a std::uint64_t of 161.
            out.set_int_value(static_cast<std::uint32_t>(value));
          } else {
            out.set_long_value(value);
          }
        } else if constexpr (std::is_same_v<T, float>) {
          out.set_float_value(value);
        } else if constexpr (std::is_same_v<T, double>) {
          out.set_double_value(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.set_string_value(value);
        } else {
          // Bytes is the kind left over; protobuf keeps a bytes field in a std::string, zero bytes
          // included.
          out.set_bytes_value(std::string(value.begin(), value.end()));
        }
      },
      metric.value);
}

// The value of `in` as its declared type says it must be; a value of
// another kind is refused rather than guessed at.
MetricValue take_value(const WireMetric& in, DataType type) {
  // Null is tested first, so a metric marked null counts as empty even with a value beside it. The
  // metrics of a birth arrive this way.
  if (in.is_null() || in.value_case() == WireMetric::VALUE_NOT_SET) return std::monostate{};
  const auto kind = in.value_case();
  // Width must agree as well: a kInt64 in int_value fails this test and the next, and ends in the
  // refusal below.
  if (is_integer(type) && kind == WireMetric::kIntValue && is_narrow(type)) {
    return static_cast<std::uint64_t>(in.int_value());
  }
  if (is_integer(type) && kind == WireMetric::kLongValue && !is_narrow(type)) return in.long_value();
  if (type == DataType::kFloat && kind == WireMetric::kFloatValue) return in.float_value();
  if (type == DataType::kDouble && kind == WireMetric::kDoubleValue) return in.double_value();
  if (type == DataType::kBoolean && kind == WireMetric::kBooleanValue) return in.boolean_value();
  if (type == DataType::kString && kind == WireMetric::kStringValue) {
    if (in.string_value().size() > kMaxValueBytes) refuse("a text metric is too long");
    return in.string_value();
  }
  if (type == DataType::kBytes && kind == WireMetric::kBytesValue) {
    if (in.bytes_value().size() > kMaxValueBytes) refuse("a bytes metric is too long");
    return Bytes(in.bytes_value().begin(), in.bytes_value().end());
  }
  refuse("metric " + shown(in.name()) + " has a value that does not fit its type");
}

// A new DataType is refused until it has a case here, and take_value must cover it too.
DataType known_type(std::uint32_t number) {
  switch (static_cast<DataType>(number)) {
    case DataType::kInt32:
    case DataType::kInt64:
    case DataType::kUInt32:
    case DataType::kUInt64:
    case DataType::kFloat:
    case DataType::kDouble:
    case DataType::kBoolean:
    case DataType::kString:
    case DataType::kDateTime:
    case DataType::kBytes:
      return static_cast<DataType>(number);
  }
  // Numbers that match no listed type fall out of the switch to here.
  refuse("a metric has data type " + std::to_string(number) + ", which pelm does not read");
}

Metric take_metric(const WireMetric& in) {
  // Comes first, before the name is copied or quoted in a message.
  if (in.name().size() > kMaxNameBytes) refuse("a metric name is too long");
  if (!in.has_datatype()) refuse("metric " + shown(in.name()) + " has no data type");
  Metric metric;
  metric.name = in.name();
  if (in.has_alias()) metric.alias = in.alias();
  if (in.has_timestamp()) metric.timestamp = in.timestamp();
  metric.type = known_type(in.datatype());
  metric.historical = in.is_historical();
  // Needs metric.type set already, as the type decides which wire field is accepted.
  metric.value = take_value(in, metric.type);
  return metric;
}

}  // namespace

std::string encode(const Payload& payload) {
  wire::Payload out;
  // An absent field stays unset, so decode can tell a sequence number of 0 from none.
  if (payload.timestamp) out.set_timestamp(*payload.timestamp);
  if (payload.seq) out.set_seq(*payload.seq);
  for (const Metric& metric : payload.metrics) {
    WireMetric& m = *out.add_metrics();
    m.set_name(metric.name);
    if (metric.alias) m.set_alias(*metric.alias);
    if (metric.timestamp) m.set_timestamp(*metric.timestamp);
    m.set_datatype(static_cast<std::uint32_t>(metric.type));
    if (metric.historical) m.set_is_historical(true);
    put_value(metric, m);
  }
  return out.SerializeAsString();
}

Payload decode(std::string_view bytes) {
  // Tested before parsing to bound the work, and before the size is cast to the int ParseFromArray
  // takes.
  if (bytes.size() > kMaxPayloadBytes) refuse("the message is larger than " + std::to_string(kMaxPayloadBytes) + " bytes");
  wire::Payload in;
  if (!in.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) refuse("the message is no Sparkplug B payload");
  if (static_cast<std::size_t>(in.metrics_size()) > kMaxMetrics) refuse("the message has too many metrics");
  Payload payload;
  if (in.has_timestamp()) payload.timestamp = in.timestamp();
  if (in.has_seq()) {
    // Sparkplug's sequence number runs from 0 to 255 and then starts again at 0.
    if (in.seq() > 255) refuse("the message's sequence number is above 255");
    payload.seq = in.seq();
  }
  payload.metrics.reserve(static_cast<std::size_t>(in.metrics_size()));
  for (const WireMetric& metric : in.metrics()) payload.metrics.push_back(take_metric(metric));
  return payload;
}

}  // namespace pelm::sparkplug
