/*
 * Turns an inspection report into named, typed metrics for the broker and reads received metrics
 * back into a report. Going out, the report's time is stamped on the metrics and absent figures
 * are left out; the birth lists names and types without values. Coming in, inspection_of looks
 * metrics up by name, checks them and fills the report, or throws through refuse at the first
 * fault. Callers can ask carries_inspection first, since inspection_of throws on a live frame or a
 * birth.
 */
#include "sparkplug/inspection_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "common/frame.h"

namespace pelm::sparkplug {
namespace {

struct PadMetric {
  std::string_view name;
  DataType type;
};

// Has to stay in step with inspection_metrics: a metric added there needs a row here with the same
// type, or the birth does not announce it.
constexpr PadMetric kPadMetrics[] = {
    {metric::kUid, DataType::kString},          {metric::kTime, DataType::kString},
    {metric::kVerdict, DataType::kString},      {metric::kPartId, DataType::kString},
    {metric::kContactArea, DataType::kFloat},   {metric::kEdgeAngle, DataType::kFloat},
    {metric::kCentreOffset, DataType::kFloat},  {metric::kOutside, DataType::kInt32},
    {metric::kReasons, DataType::kString},
    {metric::kReference, DataType::kString},    {metric::kSoftware, DataType::kString},
    {metric::kForce, DataType::kFloat},         {metric::kPeakPressure, DataType::kFloat},
    {metric::kCentreRow, DataType::kFloat},     {metric::kCentreColumn, DataType::kFloat},
    {metric::kCalibration, DataType::kString},  {metric::kRawFrame, DataType::kBytes},
};

constexpr std::size_t kMaxReasons = 64;

[[noreturn]] void refuse(const std::string& reason) {
  ErrorDetail detail;
  detail.what = "cannot read an inspection from the broker";
  detail.reason = reason;
  throw Error(kDeviceIoError, detail);
}

Metric make(std::string_view name, DataType type, MetricValue value, std::uint64_t time_ms, bool historical) {
  Metric m;
  m.name = std::string(name);
  m.type = type;
  m.value = std::move(value);
  m.timestamp = time_ms;
  m.historical = historical;
  return m;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// Takes apart the text that joined builds. Empty text gives no lines, so a pass comes back without
// reasons, and a newline at the very end adds no empty line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // When no newline is left, find returns npos and min cuts it to the text's size, so start ends
    // up past the end and the loop stops. For "ab\ncd" end is 2, then 5.
    const auto end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    // Tested after each line is added, so 64 reasons pass and the 65th is refused.
    if (lines.size() > kMaxReasons) refuse("an inspection has more than " + std::to_string(kMaxReasons) + " reasons");
    start = end + 1;
  }
  return lines;
}

// The first metric of a name wins. The pointer leads into the caller's vector and holds only while
// that vector is unchanged.
const Metric* find(const std::vector<Metric>& metrics, std::string_view name) {
  const auto it = std::find_if(metrics.begin(), metrics.end(), [&](const Metric& m) { return m.name == name; });
  return it == metrics.end() ? nullptr : &*it;
}

// The metric's value of the kind T; nothing when it is absent or null.
template <class T>
const T* value_of(const std::vector<Metric>& metrics, std::string_view name) {
  const Metric* m = find(metrics, name);
  // get_if matches the held kind exactly, so a double under a float's name also reads as absent.
  return m == nullptr ? nullptr : std::get_if<T>(&m->value);
}

// An empty text passes, so a caller that needs content must check for it, as inspection_of does
// for the id. The reference points into the metrics.
const std::string& required_text(const std::vector<Metric>& metrics, std::string_view name) {
  const std::string* text = value_of<std::string>(metrics, name);
  if (text == nullptr) refuse("metric " + std::string(name) + " is missing");
  return *text;
}

std::optional<float> figure(const std::vector<Metric>& metrics, std::string_view name) {
  const float* value = value_of<float>(metrics, name);
  if (value == nullptr) return std::nullopt;
  // NaN has to be stopped here: it compares false with any bound, so the callers' range checks
  // would let it through.
  if (!std::isfinite(*value)) refuse("metric " + std::string(name) + " is not a finite number");
  return *value;
}

// A figure that must lie within [low, high] when it is there.
std::optional<float> bounded_figure(const std::vector<Metric>& metrics, std::string_view name, float low, float high) {
  const auto value = figure(metrics, name);
  if (value && (*value < low || *value > high)) {
    refuse("metric " + std::string(name) + " is out of bounds");
  }
  return value;
}

void read_force(const std::vector<Metric>& metrics, InspectionReport& r) {
  constexpr float kMost = 1e9F;  // any real pad's force and pressure lie far below
  r.force_n = bounded_figure(metrics, metric::kForce, 0.0F, kMost);
  r.peak_kpa = bounded_figure(metrics, metric::kPeakPressure, 0.0F, kMost);
  // Elements count from 1 and both ends are allowed: 1.0 is the first row, while 0.5 is off the
  // pad.
  r.centre_row = bounded_figure(metrics, metric::kCentreRow, 1.0F, static_cast<float>(Frame::kDataRows));
  r.centre_col = bounded_figure(metrics, metric::kCentreColumn, 1.0F, static_cast<float>(Frame::kDataCols));
  // Row and column come together or not at all; a null in one alone refuses the whole inspection.
  if (r.centre_row.has_value() != r.centre_col.has_value()) refuse("the centre of force has one coordinate only");
  const std::string* calibration = value_of<std::string>(metrics, metric::kCalibration);
  if (calibration != nullptr) r.calibration = *calibration;
  if (r.calibration.size() > 64) refuse("the calibration's id is longer than 64 characters");
}

}  // namespace

std::vector<Metric> pad_birth_metrics() {
  std::vector<Metric> metrics;
  for (const PadMetric& metric : kPadMetrics) {
    Metric m;
    m.name = std::string(metric.name);
    // The value stays empty, so encode sends a null and carries_inspection finds no inspection in
    // a birth.
    m.type = metric.type;
    metrics.push_back(std::move(m));
  }
  return metrics;
}

std::vector<Metric> inspection_metrics(const InspectionReport& r, bool historical) {
  // Metric times are unsigned, so a time before 1970 becomes 0; cast directly, -1 would turn into
  // a huge number.
  const auto t = static_cast<std::uint64_t>(std::max<std::int64_t>(r.time_ms, 0));
  std::vector<Metric> m;
  m.push_back(make(metric::kUid, DataType::kString, r.uid, t, historical));
  m.push_back(make(metric::kTime, DataType::kString, r.time_text, t, historical));
  m.push_back(make(metric::kVerdict, DataType::kString, std::string(r.pass ? "PASS" : "FAIL"), t, historical));
  m.push_back(make(metric::kPartId, DataType::kString, r.part_id, t, historical));
  m.push_back(make(metric::kContactArea, DataType::kFloat, r.contact_area, t, historical));
  if (r.edge_angle) m.push_back(make(metric::kEdgeAngle, DataType::kFloat, *r.edge_angle, t, historical));
  if (r.centre_offset) m.push_back(make(metric::kCentreOffset, DataType::kFloat, *r.centre_offset, t, historical));
  if (r.outside_elements) {
    // Integers are held as std::uint64_t whatever their width on the wire, and inspection_of asks
    // for exactly that kind.
    m.push_back(make(metric::kOutside, DataType::kInt32, static_cast<std::uint64_t>(*r.outside_elements), t, historical));
  }
  // Sent even without reasons, because inspection_of requires the metric and reads an empty text
  // as an empty list.
  m.push_back(make(metric::kReasons, DataType::kString, joined(r.reasons), t, historical));
  m.push_back(make(metric::kReference, DataType::kString, r.reference, t, historical));
  m.push_back(make(metric::kSoftware, DataType::kString, r.software_version, t, historical));
  const auto add_figure = [&](std::string_view name, const std::optional<float>& value) {
    if (value) m.push_back(make(name, DataType::kFloat, *value, t, historical));
  };
  add_figure(metric::kForce, r.force_n);
  add_figure(metric::kPeakPressure, r.peak_kpa);
  add_figure(metric::kCentreRow, r.centre_row);
  add_figure(metric::kCentreColumn, r.centre_col);
  if (!r.calibration.empty()) m.push_back(make(metric::kCalibration, DataType::kString, r.calibration, t, historical));
  m.push_back(make(metric::kRawFrame, DataType::kBytes, Bytes(r.raw.begin(), r.raw.end()), t, historical));
  return m;
}

std::vector<Metric> frame_metrics(const RawFrame& raw, std::uint64_t time_ms) {
  return {make(metric::kRawFrame, DataType::kBytes, Bytes(raw.begin(), raw.end()), time_ms, false)};
}

bool carries_inspection(const std::vector<Metric>& metrics) { return value_of<std::string>(metrics, metric::kUid) != nullptr; }

// Looks at the id metric alone, since inspection_metrics puts the same mark on all metrics of a
// report.
bool is_historical(const std::vector<Metric>& metrics) {
  const Metric* uid = find(metrics, metric::kUid);
  return uid != nullptr && uid->historical;
}

InspectionReport inspection_of(const std::vector<Metric>& metrics) {
  InspectionReport r;
  r.uid = required_text(metrics, metric::kUid);
  if (r.uid.empty()) refuse("the inspection has an empty id");
  const Metric* uid = find(metrics, metric::kUid);
  // The limit keeps the cast below from making an oversized time negative; INT64_MAX itself still
  // fits.
  if (!uid->timestamp || *uid->timestamp > static_cast<std::uint64_t>(INT64_MAX)) {
    refuse("the inspection has no time");
  }
  r.time_ms = static_cast<std::int64_t>(*uid->timestamp);
  r.time_text = required_text(metrics, metric::kTime);
  const std::string& verdict = required_text(metrics, metric::kVerdict);
  if (verdict != "PASS" && verdict != "FAIL") refuse("the verdict is neither PASS nor FAIL");
  r.pass = verdict == "PASS";
  r.part_id = required_text(metrics, metric::kPartId);
  const auto area = figure(metrics, metric::kContactArea);
  if (!area) refuse("metric " + std::string(metric::kContactArea) + " is missing");
  if (*area < 0.0F) refuse("the contact area is below zero");
  r.contact_area = *area;
  r.edge_angle = figure(metrics, metric::kEdgeAngle);
  r.centre_offset = figure(metrics, metric::kCentreOffset);
  if (const std::uint64_t* outside = value_of<std::uint64_t>(metrics, metric::kOutside)) {
    // Compared before the cast, so a huge count cannot wrap to a small or negative int.
    if (*outside > static_cast<std::uint64_t>(Frame::kDataCells)) refuse("more elements outside than the pad has");
    r.outside_elements = static_cast<int>(*outside);
  }
  r.reasons = split_lines(required_text(metrics, metric::kReasons));
  r.reference = required_text(metrics, metric::kReference);
  r.software_version = required_text(metrics, metric::kSoftware);
  read_force(metrics, r);
  const Bytes* raw = value_of<Bytes>(metrics, metric::kRawFrame);
  // The size must match exactly because std::copy checks no bounds: more bytes would run past the
  // frame, fewer would leave zeros at its end.
  if (raw == nullptr || raw->size() != r.raw.size()) refuse("the raw frame is not 160 values");
  std::copy(raw->begin(), raw->end(), r.raw.begin());
  return r;
}

}  // namespace pelm::sparkplug
