#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/raw_frame.h"

namespace pelm::sparkplug {

// One inspection as it travels from a station to the plant: what the
// station decided, from what, against which reference.
struct InspectionReport {
  std::string uid;             // made at the station, unique in the plant
  std::int64_t time_ms = 0;    // when it was decided, ms since 1970 UTC
  std::string time_text;       // the same as the station stored it, with its UTC offset
  std::string part_id;
  bool pass = false;
  std::vector<std::string> reasons;  // every reason that failed; none for a pass
  float contact_area = 0.0F;         // square inches
  std::optional<float> edge_angle;     // degrees
  std::optional<float> centre_offset;  // inches
  std::optional<int> outside_elements;  // elements outside the reference's spreads
  std::string reference;       // name@version
  std::string software_version;
  RawFrame raw{};              // the 160 values in the sensor's order
  // Where the station had the pad's calibration; otherwise none and empty.
  std::optional<float> force_n;                   // newtons
  std::optional<float> peak_kpa;
  std::optional<float> centre_row, centre_col;    // the centre of force, in elements from 1
  std::string calibration;                        // the calibration's id
  bool operator==(const InspectionReport&) const = default;
};

}  // namespace pelm::sparkplug
