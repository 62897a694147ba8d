#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/console_device.h"
#include "terminal/key_reader.h"

namespace pelm {

class SignalWatch;

// The keys of a terminal, read from its descriptor `fd` as they come and
// kept clear of everything else it sends (see KeyReader). Waits go through
// `signals`, so that resizes and end signals are taken in meanwhile.
class KeyInput {
 public:
  KeyInput(SignalWatch& signals, int fd, KeyReader reader) : signals_(signals), fd_(fd), reader_(std::move(reader)) {}

  // Bytes read from the terminal before (with the answers to the questions
  // asked at start): they come before what is read from now on, and before
  // any given earlier. For before the first key is read.
  void read_first(std::string_view bytes) { first_.insert(0, bytes); }
  // The terminal may still answer questions asked at start.
  void expect_answers() { reader_.expect_answers(); }

  // A key if one has come. It never waits but for the rest of a sequence
  // begun, and that only briefly; a terminal that sends on and on without
  // a key yields nothing now, and the next call goes on with it.
  std::optional<Key> poll();

 private:
  // Takes in what is there to read now; false when nothing is.
  bool read_waiting();

  SignalWatch& signals_;
  int fd_;
  KeyReader reader_;
  std::string first_;
};

}  // namespace pelm
