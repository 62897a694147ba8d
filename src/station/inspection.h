#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/raw_frame.h"
#include "services/wall_clock.h"
#include "station/decision.h"
#include "station/figures.h"
#include "station/reference.h"

namespace pelm::station {

// One part as the history keeps it: what was decided, against which
// reference, where and when, and the frame itself, so that the decision can
// be made again against another reference.
// A part's calibrated figures, where the station has the pad's calibration.
struct PartForce {
  float total_force_n = 0.0F;
  float peak_kpa = 0.0F;
  std::optional<float> centre_row, centre_col;  // in elements from 1; none without force
  std::string calibration;                       // the calibration's id
  bool operator==(const PartForce&) const = default;
};

struct Inspection {
  std::int64_t id = 0;  // the store's number; 0 until stored
  // Made at the station, so that an inspection delivered twice (to a plant's
  // collector, say) is stored once.
  std::string uid;
  LocalTime time;
  std::string station;
  std::string part_id;     // empty: the store gives the station's next number
  ReferenceKey reference;  // its version always set
  std::string software_version;
  Verdict verdict = Verdict::kPass;
  std::vector<std::string> reasons;
  Figures figures;
  // None where it was not counted: a plant's copy from a station that sent no count.
  std::optional<int> outside_elements = 0;
  RawFrame frame{};
  std::optional<PartForce> force;
  bool operator==(const Inspection&) const = default;
};

}  // namespace pelm::station
