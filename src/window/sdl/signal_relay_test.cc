// Built in every configuration; without SDL2 there is nothing to relay to.
#include <gtest/gtest.h>

#ifdef PELM_HAVE_SDL2
#include <SDL.h>
#include <unistd.h>

#include "window/sdl/signal_relay.h"

namespace pelm {
namespace {

// A pipe stands in for the signal descriptor: readable while a byte waits
// in it, as the signalfd is while a signal does.
class SignalRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    event_type_ = SDL_RegisterEvents(1);
    ASSERT_NE(event_type_, static_cast<Uint32>(-1));
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
    SDL_Quit();
  }
  // The next relay event within `ms`; other events are passed over.
  bool relayed_within(int ms) {
    SDL_Event event;
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
      if (SDL_WaitEventTimeout(&event, static_cast<int>(end - now)) == 1 && event.type == event_type_) return true;
    }
    return false;
  }

  Uint32 event_type_ = 0;
  int fds_[2] = {-1, -1};
};

TEST_F(SignalRelayTest, PostsOnceAndAgainOnlyWhenRearmed) {
  SignalRelay relay(fds_[0], event_type_);
  EXPECT_FALSE(relayed_within(100));  // nothing waits yet
  ASSERT_EQ(write(fds_[1], "x", 1), 1);
  EXPECT_TRUE(relayed_within(5000));
  // The byte is still there, as a signal is until the signal watch reads
  // it: without a re-arm the relay stays quiet rather than post (or spin)
  // on the readable descriptor.
  EXPECT_FALSE(relayed_within(300));
  relay.rearm();
  EXPECT_TRUE(relayed_within(5000));
  // Read, then re-armed: nothing more until the next byte.
  char byte = 0;
  ASSERT_EQ(read(fds_[0], &byte, 1), 1);
  relay.rearm();
  EXPECT_FALSE(relayed_within(300));
  ASSERT_EQ(write(fds_[1], "y", 1), 1);
  EXPECT_TRUE(relayed_within(5000));
}

// A second pipe stands in for the sensor line.
TEST_F(SignalRelayTest, PostsForALineOnlyWhileAskedToWatchIt) {
  const Uint32 line_event = SDL_RegisterEvents(1);
  int line[2] = {-1, -1};
  ASSERT_EQ(pipe(line), 0);
  SignalRelay relay(fds_[0], event_type_, line_event);
  const auto line_posted_within = [&](int ms) {
    SDL_Event event;
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
      if (SDL_WaitEventTimeout(&event, static_cast<int>(end - now)) == 1 && event.type == line_event) return true;
    }
    return false;
  };
  ASSERT_EQ(write(line[1], "x", 1), 1);
  EXPECT_FALSE(line_posted_within(200)) << "not watched yet";
  relay.watch_line(line[0]);
  EXPECT_TRUE(line_posted_within(5000));
  EXPECT_FALSE(line_posted_within(300)) << "once, until asked again";
  relay.watch_line(line[0]);
  EXPECT_TRUE(line_posted_within(5000)) << "the byte is still there";
  char byte = 0;
  ASSERT_EQ(read(line[0], &byte, 1), 1);
  relay.watch_line(line[0]);
  EXPECT_FALSE(line_posted_within(300));
  ASSERT_EQ(write(line[1], "y", 1), 1);
  EXPECT_TRUE(line_posted_within(5000));
  relay.watch_line(-1);
  EXPECT_FALSE(line_posted_within(300));
  // The signals are relayed as before, beside the line.
  ASSERT_EQ(write(fds_[1], "s", 1), 1);
  EXPECT_TRUE(relayed_within(5000));
  ::close(line[0]);
  ::close(line[1]);
}

TEST_F(SignalRelayTest, StopsWhileWaitingForARearm) {
  {
    SignalRelay relay(fds_[0], event_type_);
    ASSERT_EQ(write(fds_[1], "x", 1), 1);
    ASSERT_TRUE(relayed_within(5000));
  }  // joins its thread: the test would hang here otherwise
  SUCCEED();
}

}  // namespace
}  // namespace pelm

#else

TEST(SignalRelay, NotBuilt) { GTEST_SKIP() << "built without SDL2: no window display"; }

#endif
