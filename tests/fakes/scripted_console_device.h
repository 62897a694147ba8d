#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "screen/console_device.h"

namespace pelm {

// Thrown when a test's program asks for a key the script does not have, so
// a loop that never ends fails the test instead of hanging it.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the key script ran out") {}
};

// Keys from a script, and a count of the times the screen was shown.
class ScriptedConsoleDevice : public ConsoleDevice {
 public:
  void type(std::string_view text) {
    for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
  }
  void type_line(std::string_view text) {
    type(text);
    keys_.push_back(kKeyEnter);
  }
  void press(Key key) { keys_.push_back(key); }
  std::size_t keys_left() const { return keys_.size(); }
  int presents() const { return presents_; }
  int waits() const { return waits_; }

  // Called with the screen each time it is shown, to look at it mid-run.
  std::function<void(const Screen&)> on_present;
  // A device without a message line when false.
  bool message_line = true;

  bool shows_messages() const override { return message_line; }

  void present(const Screen& screen) override {
    ++presents_;
    if (on_present) on_present(screen);
  }
  std::optional<Key> poll_key() override {
    if (keys_.empty()) return std::nullopt;
    return take();
  }
  Key wait_key(const Screen& screen) override {
    present(screen);
    ++waits_;
    if (keys_.empty()) throw KeysExhausted();
    return take();
  }

 private:
  Key take() {
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<Key> keys_;
  int presents_ = 0;
  int waits_ = 0;
};

}  // namespace pelm
