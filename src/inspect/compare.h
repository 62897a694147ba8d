#pragma once

namespace pelm {

struct Program;

// Steps 2360 to 2610: loads the good part from the stored frame, asks for a
// tolerance in percent, scans the part to check and reports both contact
// areas and whether the new one lies strictly inside the band. When the
// stored frame cannot be loaded or the scan fails, no areas or verdict are
// shown: the report stays until the operator presses a key.
void compare(Program& program);

}  // namespace pelm
