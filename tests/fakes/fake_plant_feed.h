#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/plant_feed.h"

namespace pelm {

// Keeps what the code tells the plant; the test sets the link's words.
class FakePlantFeed : public PlantFeed {
 public:
  struct SentFrame {
    RawFrame raw;
    std::uint64_t taken_ms = 0;
  };

  void inspection_stored() override { events.push_back("inspection"); }
  void frame_taken(const RawFrame& raw, std::uint64_t taken_ms) override { frames.push_back({raw, taken_ms}); }
  void pad_lost() override { events.push_back("pad lost"); }
  void pad_found() override { events.push_back("pad found"); }
  std::string offline_message() override { return message; }

  std::vector<std::string> events;  // inspections and the pad's, in order
  std::vector<SentFrame> frames;
  std::string message;
};

}  // namespace pelm
