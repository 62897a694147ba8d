/*
 * Converts the raw frame once, then takes the area from its cells and both angle and offset from
 * the same edge rows.
 */
#include "station/figures.h"

#include "inspect/compare.h"
#include "inspect/edge.h"

namespace pelm::station {

Figures measure(const RawFrame& frame) {
  const Frame cells = frame_of(frame);
  const EdgeRows edge = edge_rows(cells);
  return {contact_area(cells), rotation_degrees(edge), centre_offset_inches(edge)};
}

}  // namespace pelm::station
