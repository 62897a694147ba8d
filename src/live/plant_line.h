#pragma once

#include <chrono>
#include <string>

#include "live/live_timing.h"

namespace pelm {

class Console;
class PlantFeed;

// The plant link's words on the message line, beside the screen ("offline:
// 3 inspections wait (why)"). They show when they change and again when the
// line has been cleared under them, and go once there is nothing more to
// say, unless another message has taken the line meanwhile: a failed scan
// is not wiped by the link coming back. The link is looked at every
// kLookEvery, which asks the network nothing.
class PlantLine {
 public:
  static constexpr std::chrono::milliseconds kLookEvery{250};

  PlantLine(Console& console, PlantFeed& feed) : console_(console), feed_(feed) {}
  // On each turn of the loop; looks once it is due.
  void look(SteadyTime now);
  SteadyTime next_look() const { return next_look_; }

 private:
  Console& console_;
  PlantFeed& feed_;
  std::string shown_;  // as given, before escaping
  SteadyTime next_look_{};
};

}  // namespace pelm
