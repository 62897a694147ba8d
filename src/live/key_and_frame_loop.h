#pragma once

#include <string>

#include "common/function_ref.h"
#include "screen/console_device.h"

namespace pelm {

class Console;
class InputWait;
class LiveFrames;
class PlantLine;

// The loop of a screen fed by keys and frames (the live view, the station):
// every key waiting is taken, then every frame come, then it waits in one
// poll for the next key, frame or deadline. A sensor line that fails in
// the wait is told to `failure` in plain words and the loop goes on. With
// `plant`, the plant link's words on the message line are kept up to date
// on the way, its looks among the deadlines. Ends, returning 0, when
// `take_key` says so.
int run_keys_and_frames(Console& console, InputWait& waits, LiveFrames& frames, FunctionRef<bool(Key)> take_key,
                        FunctionRef<void()> take_frames, FunctionRef<void(const std::string&)> failure,
                        PlantLine* plant = nullptr);

}  // namespace pelm
