/*
 * Drives a screen by turns: keys, frames, the plant link's look, then one wait for whatever comes
 * next. An Error from the wait goes to `failure` and the next turn begins, while anything the
 * callbacks themselves raise passes through to the caller.
 */
#include "live/key_and_frame_loop.h"

#include <algorithm>
#include <optional>

#include "common/error.h"
#include "control/error_words.h"
#include "live/live_sources.h"
#include "live/plant_line.h"
#include "screen/console.h"
#include "services/input_wait.h"

namespace pelm {
namespace {

// No value means no deadline. A plant then sets the wait alone, so its looks go on even while the
// frames have none, as in a paused replay.
std::optional<SteadyTime> earliest(std::optional<SteadyTime> a, const PlantLine* plant) {
  if (plant == nullptr) return a;
  return a ? std::min(*a, plant->next_look()) : plant->next_look();
}

}  // namespace

int run_keys_and_frames(Console& console, InputWait& waits, LiveFrames& frames, FunctionRef<bool(Key)> take_key,
                        FunctionRef<void()> take_frames, FunctionRef<void(const std::string&)> failure,
                        PlantLine* plant) {
  for (;;) {
    while (const std::optional<Key> key = console.poll_key()) {
      if (!take_key(*key)) return 0;
    }
    take_frames();
    if (plant != nullptr) plant->look(waits.now());
    try {
      waits.wait_any(earliest(frames.deadline(), plant),
                     frames.watch_line() ? InputWait::Watch::kKeysAndLine : InputWait::Watch::kKeys);
    } catch (const Error& error) {
      failure(error_words(error));
    }
  }
}

}  // namespace pelm
