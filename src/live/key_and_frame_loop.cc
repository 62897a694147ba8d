#include "live/key_and_frame_loop.h"

#include <optional>

#include "common/error.h"
#include "control/error_words.h"
#include "live/live_sources.h"
#include "screen/console.h"
#include "services/input_wait.h"

namespace pelm {

int run_keys_and_frames(Console& console, InputWait& waits, LiveFrames& frames, FunctionRef<bool(Key)> take_key,
                        FunctionRef<void()> take_frames, FunctionRef<void(const std::string&)> failure) {
  for (;;) {
    while (const std::optional<Key> key = console.poll_key()) {
      if (!take_key(*key)) return 0;
    }
    take_frames();
    try {
      waits.wait_any(frames.deadline(), frames.watch_line() ? InputWait::Watch::kKeysAndLine : InputWait::Watch::kKeys);
    } catch (const Error& error) {
      failure(error_words(error));
    }
  }
}

}  // namespace pelm
