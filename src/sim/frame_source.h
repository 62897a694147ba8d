#pragma once

#include "common/raw_frame.h"

namespace pelm::sim {

// Where each reply of the simulated sensor comes from.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual RawFrame next() = 0;
};

}  // namespace pelm::sim
