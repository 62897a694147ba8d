/*
 * Keeps the link's words on the message line, telling its own text from another's by comparing the
 * line with the escaped form of shown_, since the console holds messages escaped.
 */
#include "live/plant_line.h"

#include "common/outside_text.h"
#include "screen/console.h"
#include "services/plant_feed.h"

namespace pelm {

void PlantLine::look(SteadyTime now) {
  if (now < next_look_) return;
  next_look_ = now + kLookEvery;
  const std::string words = feed_.offline_message();
  const std::string& line = console_.screen().message;
  const bool ours = !shown_.empty() && line == escape_controls(shown_);
  if (words.empty()) {
    if (ours) console_.show_message("");
    shown_.clear();
    return;
  }
  if (words != shown_ || line.empty()) {
    console_.show_message(words);
    shown_ = words;
  }
}

}  // namespace pelm
