#include "terminal/key_input.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "system/signal_watch.h"

namespace pelm {
namespace {

// The test types on the far side of a pseudo-terminal in raw mode, as a
// terminal would, and the keys are read on the near side.
class KeyInputOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&far_, &near_, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(near_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(near_, TCSANOW, &raw);
    keys_.emplace(signals_, near_, KeyReader({{"\033[24~", kKeyF12}}, true));
  }
  void TearDown() override {
    keys_.reset();
    if (far_ >= 0) ::close(far_);
    ::close(near_);
  }
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(far_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The next `count` keys, waiting in poll for typed bytes to cross the pty.
  std::vector<Key> keys(std::size_t count) {
    std::vector<Key> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      if (const std::optional<Key> key = keys_->poll()) {
        got.push_back(*key);
        continue;
      }
      pollfd in{near_, POLLIN, 0};
      ::poll(&in, 1, 100);
    }
    return got;
  }

  SignalWatch signals_;
  int far_ = -1;
  int near_ = -1;
  std::optional<KeyInput> keys_;
};

// What the start-up questions read comes first, the first questions' before
// the later ones', then what is typed after.
TEST_F(KeyInputOnPty, BytesReadWithTheAnswersComeFirst) {
  keys_->read_first("c\033[?62;4c");  // the colour question, asked second
  keys_->read_first(" \033[6;20;10t6");    // the picture question, asked first
  type("\r");
  EXPECT_EQ(keys(4), (std::vector<Key>{' ', '6', 'c', kKeyEnter}));
}

// A lone Escape is the Escape key once nothing follows it; the keys after
// it are read as ever.
TEST_F(KeyInputOnPty, ALoneEscapeIsTheEscapeKeyOnceNothingFollows) {
  type("a\033");
  EXPECT_EQ(keys(2), (std::vector<Key>{'a', 27}));
  type("\033[24~\033[?62;4cz");
  EXPECT_EQ(keys(2), (std::vector<Key>{kKeyF12, 'z'}));
}

// Once the terminal is gone the poll ends with no key, however it stopped;
// the key wait then tells the end.
TEST_F(KeyInputOnPty, AGoneTerminalGivesNoKey) {
  type("\033[?6");
  ::close(far_);
  far_ = -1;
  EXPECT_EQ(keys_->poll(), std::nullopt);
  EXPECT_EQ(keys_->poll(), std::nullopt);
}

}  // namespace
}  // namespace pelm
