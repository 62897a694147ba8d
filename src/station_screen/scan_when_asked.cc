/*
 * Holds the time of a wanted scan until poll() turns it into one request on the stream, then hands
 * out the frame; pause() and recover() drop both.
 */
#include "station_screen/scan_when_asked.h"

#include "sensor/sensor_link.h"

namespace pelm {

ScanWhenAsked::ScanWhenAsked(SensorLink& link) : link_(link), stream_(link) {}

std::string ScanWhenAsked::name() const { return "Sensor " + link_.device(); }

void ScanWhenAsked::pause(SteadyTime) {
  request_at_.reset();
  stream_.stop();
}

std::optional<RawFrame> ScanWhenAsked::poll(SteadyTime now) {
  if (request_at_ && now >= *request_at_) {
    // Cleared before sending, so a request that throws is not repeated by the next poll.
    request_at_.reset();
    stream_.request(now);
  }
  return stream_.take(now);
}

std::optional<SteadyTime> ScanWhenAsked::deadline() const {
  if (request_at_) return request_at_;
  return stream_.deadline();
}

std::string ScanWhenAsked::recover(SteadyTime) {
  request_at_.reset();
  stream_.stop();
  // Opened again with the next request.
  link_.close();
  return "Enter tries again";
}

}  // namespace pelm
