#pragma once

namespace pelm {

struct Program;

// Steps 2620 to 2830: scans a part, finds where its edge crosses columns 1,
// 10, 5 and 6, and reports the edge's angle of rotation in degrees and its
// offset from the centre row in inches. When the scan fails nothing is
// computed: the report stays until the operator presses a key.
void measure_edge(Program& program);

}  // namespace pelm
