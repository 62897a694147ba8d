/*
 * Asks the sensor for a frame over a serial port, reads the reply and limits how long it may stay
 * quiet. A scan runs from open() through send_request() and the reads to end_scan(), which logs
 * the bytes counted since the request. Device errors met while sending or reading set failed_, and
 * end_scan() and reopen_if_needed() go by that flag. At start-up each step goes through the step
 * runner, whose result decides whether the scan goes on, ends or starts over.
 */
#include "sensor/sensor_link.h"

#include <algorithm>

#include "common/error.h"
#include "common/log_fields.h"
#include "sensor/program.h"
#include "common/sensor_line.h"
#include "common/step_runner.h"
#include "common/steps.h"

namespace pelm {
namespace {

using std::chrono::milliseconds;

enum class Pass { kRead, kReported, kRestart };

// To be asked only once kDone is ruled out: whatever is not a restart counts as reported.
Pass pass_of(StepResult result) {
  return result == StepResult::kRestartScan ? Pass::kRestart : Pass::kReported;
}

// One pass from step 1230: the reply read in full, a reported failure that
// ends the scan, or a restart from the open after the trap closed every
// channel.
Pass startup_pass(SensorLink& link, StepRunner& steps, Frame* reply) {
  StepResult result = steps.run(step::kOpenPort, [&] { link.open(); });
  if (result != StepResult::kDone) return pass_of(result);
  // A failed send is raised with the number of the step after it.
  result = steps.run(step::kStartupSend, [&] { link.send_request(); });
  if (result != StepResult::kDone) return pass_of(result);
  for (int byte = 0; byte < line::kReplyBytes; ++byte) {
    // A failed read is retried by the trap at the same byte, so the count
    // goes on from where it was.
    std::uint8_t raw = 0;
    result = steps.run(step::kStartupRead, [&] { raw = link.read_byte(); });
    if (result != StepResult::kDone) return pass_of(result);
    // Bytes fill the frame row by row, counted from 1: byte 0 is (1, 1), byte 10 is (2, 1), byte
    // 159 is (16, 10). A pass that ends early leaves the frame partly filled.
    if (reply != nullptr) reply->set(byte / Frame::kDataCols + 1, byte % Frame::kDataCols + 1, static_cast<float>(raw));
  }
  return Pass::kRead;
}

// "1.5 s", "5 s".
std::string seconds_text(milliseconds duration) {
  const long long ms = duration.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the leading zeros: 50 ms gives 1050, then "050", then "05". The remainder
    // is not zero here, so a digit other than 0 is always found.
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace

// The return type is deduced, so this body has to stand above its first use. The error is passed
// on unchanged; a time-out or an overflow leaves failed_ alone.
template <class Operation>
auto SensorLink::watching_for_device_errors(Operation&& operation) {
  try {
    return operation();
  } catch (const Error& error) {
    if (error.code() == kDeviceIoError) failed_ = true;
    throw;
  }
}

void SensorLink::open() {
  port_.open(device_);
  // Reached only when the port did open; an open that raises leaves the flag as it was and logs
  // nothing.
  failed_ = false;
  settings_.log.write("open" + log_field("device", device_));
}

void SensorLink::reopen_if_needed() {
  if (port_.is_open() && !failed_) return;
  // A port that failed may still be open and must be let go first. On a closed port this only
  // clears the flag.
  close();
  open();
}

void SensorLink::send_request() {
  watching_for_device_errors([&] {
    port_.discard_input();
    port_.write(line::kScanRequest);
  });
  bytes_in_scan_ = 0;
}

std::uint8_t SensorLink::read_byte() {
  const milliseconds limit = settings_.reply_timeout;
  const bool forever = limit <= milliseconds(0);
  milliseconds waited{0};
  for (;;) {
    // The rest, limit - waited, is above zero here, since reaching the limit leaves the loop
    // through time_out().
    const milliseconds slice = forever ? kNoticeAfter : std::min(kNoticeAfter, limit - waited);
    const auto byte = watching_for_device_errors([&] { return port_.read_byte_within(slice); });
    if (byte) {
      // Time waited means a notice is on the message line; without one there is nothing to clear.
      if (waited > milliseconds(0)) tell("");
      ++bytes_in_scan_;
      return *byte;
    }
    waited += slice;
    if (!forever && waited >= limit) time_out();
    tell(waiting_notice(waited));
  }
}

std::size_t SensorLink::read_available(std::span<std::uint8_t> bytes) {
  const std::size_t n = watching_for_device_errors([&] { return port_.read_available(bytes); });
  bytes_in_scan_ += static_cast<int>(n);
  return n;
}

void SensorLink::end_scan(bool complete) {
  // Written before the port may be closed, so the scan's line comes before the close line in the
  // log.
  settings_.log.write("scan" + log_field("device", device_) + log_field("bytes", std::to_string(bytes_in_scan_)) +
                      log_field("result", complete ? "complete" : "failed"));
  // A whole reply shows the line works, whatever a retried read met.
  if (complete) failed_ = false;
  if (failed_) close();
}

void SensorLink::close() {
  failed_ = false;
  if (!port_.is_open()) return;
  port_.close();
  settings_.log.write("close" + log_field("device", device_));
}

std::string SensorLink::waiting_notice(milliseconds waited) const {
  const milliseconds limit = settings_.reply_timeout;
  const std::string until = limit > milliseconds(0) ? "gives up after " + seconds_text(limit) : "waits for ever";
  return "Waiting for the sensor on " + device_ + ": no answer for " + seconds_text(waited) + " (" + until +
         "). Check that it is on, its cable and --port. Ctrl-C ends pelm.";
}

void SensorLink::tell(std::string_view text) const {
  if (settings_.tell) settings_.tell(text);
}

void SensorLink::time_out() const {
  throw Error(kDeviceTimeout,
              ErrorDetail{"no answer from", device_, ErrorDetail::Subject::kDevice,
                          "nothing came for " + seconds_text(settings_.reply_timeout),
                          "Check that the sensor is on, its cable and --port; --timeout sets the wait"});
}

bool startup_scan(SensorLink& link, StepRunner& steps, Frame* reply) {
  for (;;) {
    switch (startup_pass(link, steps, reply)) {
      case Pass::kRead:
        link.end_scan(true);
        return true;
      case Pass::kReported:
        link.end_scan(false);
        return false;
      case Pass::kRestart:
        // Leaves the switch, not the loop: the next pass begins with the open. A pass given up
        // this way gets no scan line; how often it may happen is up to the step runner.
        break;
    }
  }
}

bool startup_scan(Program& program) { return startup_scan(program.sensor, program.trap); }

}  // namespace pelm
