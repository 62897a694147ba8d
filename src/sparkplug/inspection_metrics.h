#pragma once

#include <string_view>
#include <vector>

#include "sparkplug/inspection_report.h"
#include "sparkplug/payload.h"

namespace pelm::sparkplug {

// The metrics of the pad, by the names the plant's systems see.
namespace metric {
inline constexpr std::string_view kUid = "Inspection/Id";
inline constexpr std::string_view kTime = "Inspection/Time";
inline constexpr std::string_view kVerdict = "Inspection/Verdict";
inline constexpr std::string_view kPartId = "Inspection/Part Id";
inline constexpr std::string_view kContactArea = "Inspection/Contact Area";
inline constexpr std::string_view kEdgeAngle = "Inspection/Edge Angle";
inline constexpr std::string_view kCentreOffset = "Inspection/Centre Offset";
inline constexpr std::string_view kOutside = "Inspection/Outside Elements";
inline constexpr std::string_view kReasons = "Inspection/Reasons";
inline constexpr std::string_view kReference = "Inspection/Reference";
inline constexpr std::string_view kSoftware = "Inspection/Software Version";
inline constexpr std::string_view kForce = "Inspection/Force";
inline constexpr std::string_view kPeakPressure = "Inspection/Peak Pressure";
inline constexpr std::string_view kCentreRow = "Inspection/Centre Of Force Row";
inline constexpr std::string_view kCentreColumn = "Inspection/Centre Of Force Column";
inline constexpr std::string_view kCalibration = "Inspection/Calibration";
inline constexpr std::string_view kRawFrame = "Frame/Raw";
}  // namespace metric

// Every metric the pad's DDATA may carry, with its type and no value: what
// its DBIRTH announces.
std::vector<Metric> pad_birth_metrics();

// The metrics of one inspection, stamped with its time. Reasons travel as
// one text, a line each. Figures the station did not work out are left out.
std::vector<Metric> inspection_metrics(const InspectionReport& report, bool historical);
// A frame alone, for a live view that publishes what the pad feels.
std::vector<Metric> frame_metrics(const RawFrame& raw, std::uint64_t time_ms);

// The inspection a DDATA carries. Throws an Error (device I/O error) when an
// inspection's metric is missing or out of bounds: no id, a verdict other
// than PASS or FAIL, a frame that is not 160 bytes, a force or pressure
// below zero, a centre of force off the pad.
InspectionReport inspection_of(const std::vector<Metric>& metrics);
// Whether a DDATA carries an inspection (not only a live frame, not a
// birth that only names the metrics).
bool carries_inspection(const std::vector<Metric>& metrics);
// True when the inspection's metrics are marked historical: they waited at
// the station while the broker could not be reached.
bool is_historical(const std::vector<Metric>& metrics);

}  // namespace pelm::sparkplug
