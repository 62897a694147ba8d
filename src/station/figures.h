#pragma once

#include "common/raw_frame.h"

namespace pelm::station {

// What is measured on one part, by the menu's own computations: the
// comparison's contact area and the edge measurement's angle and offset.
struct Figures {
  float contact_area = 0.0F;    // square inches
  float angle_degrees = 0.0F;
  float offset_inches = 0.0F;
  bool operator==(const Figures&) const = default;
};

Figures measure(const RawFrame& frame);

}  // namespace pelm::station
