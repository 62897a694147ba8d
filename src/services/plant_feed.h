#pragma once

#include <cstdint>
#include <string>

#include "common/raw_frame.h"

namespace pelm {

// What a station, the live view or a recording tells the plant as it
// runs. Every call returns at once: the screens and loops that make them
// never wait on the network.
class PlantFeed {
 public:
  virtual ~PlantFeed() = default;
  // An inspection was stored in the history: it goes out when it can.
  virtual void inspection_stored() = 0;
  // A frame the pad read at `taken_ms` (ms since 1970): sent at once or
  // dropped, never queued.
  virtual void frame_taken(const RawFrame& raw, std::uint64_t taken_ms) = 0;
  virtual void pad_lost() = 0;
  virtual void pad_found() = 0;
  // The message line's words for the link ("offline: 3 inspections wait
  // (why)"); empty while there is nothing to say.
  virtual std::string offline_message() = 0;
};

}  // namespace pelm
