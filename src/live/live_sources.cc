/*
 * Supplies the live view with frames from the sensor or from a recording, behind the same calls.
 * The loop sleeps until deadline(), then poll() gives a frame, nothing, or an error; after an
 * error recover() sets what happens next and returns the words for it. Both sources hold back an
 * error that arises while a good frame is in hand and raise it on the following poll.
 */
#include "live/live_sources.h"

#include <exception>
#include <utility>

#include "common/number_format.h"
#include "sensor/sensor_link.h"

namespace pelm {

SensorFrames::SensorFrames(SensorLink& link) : link_(link), stream_(link) {}

std::string SensorFrames::name() const { return "Sensor " + link_.device(); }

void SensorFrames::start(SteadyTime now) {
  paused_ = false;
  request_at_ = now;
}

void SensorFrames::pause(SteadyTime) {
  paused_ = true;
  request_at_.reset();
  stream_.stop();
}

std::optional<RawFrame> SensorFrames::poll(SteadyTime now) {
  if (failed_request_) {
    const Error error = *failed_request_;
    failed_request_.reset();
    throw error;
  }
  if (request_at_ && now >= *request_at_) {
    // Cleared before the request, so one that throws is not repeated on every poll; recover() sets
    // the next time.
    request_at_.reset();
    stream_.request(now);
  }
  std::optional<RawFrame> frame = stream_.take(now);
  if (!frame) return std::nullopt;
  try {
    // The next frame is asked for as soon as one is taken, before it is drawn, so the line works
    // meanwhile.
    stream_.request(now);
  } catch (const Error& error) {
    failed_request_ = error;  // the frame in hand is still shown
  }
  return frame;
}

std::optional<SteadyTime> SensorFrames::deadline() const {
  // The clock's epoch has long passed, so the wait returns and poll() can raise the held error.
  if (failed_request_) return SteadyTime{};  // at once
  if (request_at_) return request_at_;
  return stream_.deadline();
}

std::string SensorFrames::recover(SteadyTime now) {
  stream_.stop();
  link_.close();
  // A pause holds the retries too: the next request goes out with start().
  if (paused_) return "trying again when the view goes on";
  request_at_ = now + kRetryPause;
  return "trying again every second";
}

std::string ReplayFrames::name() const {
  std::string text = "Replay of " + name_;
  if (speed_ != 1.0) text += "," + format_number(static_cast<float>(speed_)) + "x";
  return text;
}

// next_ reads through reader_, so reader_ must be declared before it in the class: members are
// initialised in that order, not in this list's.
ReplayFrames::ReplayFrames(std::unique_ptr<RecordingReader> reader, std::string name, double speed)
    : reader_(std::move(reader)), name_(std::move(name)), speed_(speed), next_(reader_->next()) {}

void ReplayFrames::start(SteadyTime now) {
  if (!started_) {
    started_ = true;
    due_ = now;
  } else if (paused_at_) {
    // Shifts the schedule by the length of the pause: a frame due at 10.5 s, paused at 10 s and
    // resumed at 25 s, is due at 25.5 s.
    due_ += now - *paused_at_;
  }
  paused_at_.reset();
}

void ReplayFrames::pause(SteadyTime now) {
  if (!paused_at_) paused_at_ = now;
}

std::optional<RawFrame> ReplayFrames::poll(SteadyTime now) {
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  std::optional<RawFrame> newest;
  // Catches up after a delay by reading every frame already due and returning only the newest; the
  // ones passed over are not shown.
  while (!paused_at_ && next_ && due_ <= now) {
    const RecordedFrame shown = *next_;
    newest = shown.values;
    try {
      next_ = reader_->next();
    } catch (...) {
      // The frame in hand still shows; the failure comes with the next poll.
      next_.reset();
      failure_ = std::current_exception();
    }
    if (!next_) continue;
    // Counted from the last due time, not from `now`, so that late polls do not add up and slow
    // the replay.
    due_ = next_due(due_, shown.time, next_->time, speed_);
    const auto gap = next_->time.utc - shown.time.utc;
    if (gap > kLongestReplayGap) {
      notice_ = "a gap of " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(gap).count()) +
                " s between frames plays as " + std::to_string(kLongestReplayGap.count()) + " s";
    }
  }
  return newest;
}

std::optional<SteadyTime> ReplayFrames::deadline() const {
  if (failure_) return SteadyTime{};  // at once
  if (paused_at_ || !next_) return std::nullopt;
  return due_;
}

std::string ReplayFrames::recover(SteadyTime) {
  // With no next frame, poll() gives nothing more and deadline() has no value, even after a pause
  // and a new start.
  next_.reset();
  started_ = true;
  return "the replay stops here";
}

}  // namespace pelm
