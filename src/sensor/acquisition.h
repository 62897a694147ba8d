#pragma once

namespace pelm {

struct Program;

// Steps 1550 to 1850, the acquisition screen: draws the map box and the
// level legend, scans one frame into the current frame and paints each cell
// as its byte arrives. With a menu choice of exactly 1 it also saves the
// frame, replacing the stored one only when the frame is complete, and ends
// with a key wait. True when the frame was scanned in full; a false return
// has been reported, and for choice 1 the operator has been asked to go on.
bool acquire(Program& program);

}  // namespace pelm
