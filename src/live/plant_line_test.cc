#include "live/plant_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_plant_feed.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;

// Steps of a run, one look a step: what the link says, what else the
// screen put on the message line just before (if anything), and what the
// line holds after the look.
struct Step {
  std::string link_says;
  const char* other_message;  // null: none
  std::string line;
};

void run_steps(const std::vector<Step>& steps) {
  TestProgram t;
  FakePlantFeed feed;
  PlantLine plant(t.console, feed);
  SteadyTime now{};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    feed.message = step.link_says;
    if (step.other_message != nullptr) t.console.show_message(step.other_message);
    plant.look(now);
    EXPECT_EQ(t.screen.message, step.line) << "step " << i;
    EXPECT_EQ(plant.next_look(), now + PlantLine::kLookEvery);
    now += PlantLine::kLookEvery;
  }
}

TEST(PlantLine, TheLinksWordsShowAsTheyChangeAndGoOnceAllIsSent) {
  run_steps({
      {"", nullptr, ""},  // online: nothing to say
      {"offline: 1 inspection waits (gone)", nullptr, "offline: 1 inspection waits (gone)"},
      {"offline: 2 inspections wait (gone)", nullptr, "offline: 2 inspections wait (gone)"},
      {"sending: 2 inspections wait", nullptr, "sending: 2 inspections wait"},
      {"", nullptr, ""},
  });
}

TEST(PlantLine, AnotherMessageIsNotWipedButAClearedLineIsFilledAgain) {
  run_steps({
      {"offline: 1 inspection waits (gone)", nullptr, "offline: 1 inspection waits (gone)"},
      // The scan's failure stays while the link has nothing new to say...
      {"offline: 1 inspection waits (gone)", "the scan failed", "the scan failed"},
      // ...and when the link is back, its words going do not take it away.
      {"", nullptr, "the scan failed"},
      {"offline: 1 inspection waits (gone)", nullptr, "offline: 1 inspection waits (gone)"},
      // A new page clears the line: the link's words come back.
      {"offline: 1 inspection waits (gone)", "", "offline: 1 inspection waits (gone)"},
      // Outside text from the library is escaped, and still known as its own.
      {"offline: 1 inspection waits (\x1b[2J)", nullptr, "offline: 1 inspection waits (\\x1b[2J)"},
      {"", nullptr, ""},
  });
}

TEST(PlantLine, LooksOnlyWhenDue) {
  TestProgram t;
  FakePlantFeed feed;
  PlantLine plant(t.console, feed);
  const SteadyTime start{};
  plant.look(start);
  feed.message = "offline: 1 inspection waits (gone)";
  plant.look(start + PlantLine::kLookEvery - Ms(1));
  EXPECT_EQ(t.screen.message, "");
  plant.look(start + PlantLine::kLookEvery);
  EXPECT_EQ(t.screen.message, feed.message);
}

}  // namespace
}  // namespace pelm
