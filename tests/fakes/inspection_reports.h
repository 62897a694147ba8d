#pragma once

#include <string>

#include "sparkplug/inspection_report.h"

namespace pelm {

// A failed inspection with every figure, its raw frame counting up from
// `n` so that two reports never share a frame.
inline sparkplug::InspectionReport sample_report(int n, std::int64_t time_ms = 1767225600000) {
  sparkplug::InspectionReport r;
  r.uid = "line-3-" + std::to_string(n);
  r.time_ms = time_ms;
  r.time_text = "2026-01-01T01:00:00.000+01:00";
  r.part_id = "P" + std::to_string(n);
  r.pass = false;
  r.reasons = {"contact area 0.312 sq in, 31 % below the reference's 0.452 (tolerance 5 %)",
               "edge angle 7.2\xC2\xB0, limit \xC2\xB1" "3\xC2\xB0"};
  r.contact_area = 0.312F;
  r.edge_angle = 7.2F;
  r.centre_offset = 0.01F;
  r.outside_elements = 14;
  r.reference = "bracket@3";
  r.software_version = "1.0.0";
  for (std::size_t i = 0; i < r.raw.size(); ++i) r.raw[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(n)) % 256);
  return r;
}

// The same, from a station that had the pad's calibration.
inline sparkplug::InspectionReport calibrated_report(int n, std::int64_t time_ms = 1767225600000) {
  sparkplug::InspectionReport r = sample_report(n, time_ms);
  r.force_n = 41.5F;
  r.peak_kpa = 96.25F;
  r.centre_row = 8.5F;
  r.centre_col = 4.75F;
  r.calibration = "0123456789abcdef";
  return r;
}

}  // namespace pelm
