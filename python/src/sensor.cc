#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>

#include "arrays.h"
#include "common/error.h"
#include "common/steps.h"
#include "errors.h"
#include "interrupt_wait.h"
#include "sensor/frame_stream.h"
#include "sensor/sensor_link.h"
#include "serial/posix_serial_port.h"
#include "sim/child_sensor.h"
#include "system/poll_input_wait.h"
#include "system/system_wall_clock.h"

namespace pelm::python {
namespace {

// The longest wait a time limit can ask for, as the program's --timeout.
constexpr double kLongestTimeoutSeconds = 1e6;
constexpr const char* kDefaultPort = "/dev/ttyS0";

std::chrono::milliseconds reply_timeout(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) throw py::value_error("timeout is a number of seconds, 0 or more");
  const double ms = std::ceil(std::min(seconds, kLongestTimeoutSeconds) * 1000.0);
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

std::optional<sim::ChildSensor> simulated_sensor(bool simulate, std::uint32_t seed) {
  if (!simulate) return std::nullopt;
  sim::SimOptions options;
  options.seed = seed;
  try {
    return sim::start_child(options);
  } catch (const std::system_error& failure) {
    throw Error(kDeviceUnavailable, ErrorDetail{"cannot start", "the simulated sensor", ErrorDetail::Subject::kDevice,
                                                failure.what(), {}});
  }
}

// A frame as the module hands it over: the values, when it was complete
// (milliseconds since the epoch, UTC) and the offset of local time then.
using TakenFrame = std::tuple<py::array, std::int64_t, int>;

// The sensor on its port, held as the program holds it, read the way
// `pelm record` reads it: a request, the reply taken as it arrives, and
// for a run of frames the next request sent as soon as a reply is in.
class Sensor {
 public:
  Sensor(const std::optional<std::string>& port, bool simulate, double timeout, std::uint32_t seed)
      : child_(simulated_sensor(simulate, seed)),
        device_(child_ ? child_->device() : port.value_or(kDefaultPort)),
        link_(port_, device_, {.reply_timeout = reply_timeout(timeout), .tell = {}, .log = no_event_log()}) {
    at_step(step::kOpenPort, [&] { link_.open(); });
  }

  const std::string& device() const { return device_; }
  bool is_open() const { return !closed_; }

  // The next frame. With `then_more`, the request for the one after it
  // goes out before this one is handed over, so a loop that takes frames
  // one after the other keeps the line busy.
  TakenFrame frame(bool then_more) {
    const Busy busy(*this);
    try {
      if (!stream_.awaiting()) request();
      const RawFrame raw = wait_for_reply();
      const LocalTime complete = wall_.local_now();
      if (then_more) request();
      return {raw_frame_array(raw), complete.utc.time_since_epoch().count(), static_cast<int>(complete.offset.count())};
    } catch (...) {
      stream_.stop();
      throw;
    }
  }

  // What is left of a reply asked for is dropped.
  void stop() { stream_.stop(); }

  void close() {
    if (closed_) return;
    closed_ = true;
    stream_.stop();
    link_.close();
    if (child_) child_->stop();
  }

 private:
  // One call at a time: a second thread would meet the first one's wait.
  class Busy {
   public:
    explicit Busy(Sensor& sensor) : sensor_(sensor) {
      if (sensor_.closed_) throw py::value_error("the sensor is closed");
      if (sensor_.busy_) throw py::value_error("the sensor is already taking a frame in another thread");
      sensor_.busy_ = true;
    }
    ~Busy() { sensor_.busy_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Sensor& sensor_;
  };

  void request() {
    at_step(step::kStartupSend, [&] { stream_.request(waits_.now()); });
  }

  RawFrame wait_for_reply() {
    return at_step(step::kStartupRead, [&] {
      for (;;) {
        if (const std::optional<RawFrame> raw = stream_.take(waits_.now())) return *raw;
        waits_.wait_any(stream_.deadline(),
                        stream_.wants_line() ? InputWait::Watch::kKeysAndLine : InputWait::Watch::kKeys);
      }
    });
  }

  InterruptWait interrupts_;
  std::optional<sim::ChildSensor> child_;
  std::string device_;
  PosixSerialPort port_{interrupts_};
  SensorLink link_;
  PollInputWait waits_{interrupts_, nullptr, port_};
  FrameStream stream_{link_};
  SystemWallClock wall_;
  bool busy_ = false;
  bool closed_ = false;
};

}  // namespace

void bind_sensor(py::module_& module) {
  py::class_<Sensor>(module, "Sensor", "The sensor's line; see pelm.Sensor.")
      .def(py::init<const std::optional<std::string>&, bool, double, std::uint32_t>(), py::arg("port"),
           py::arg("simulate"), py::arg("timeout"), py::arg("seed"))
      .def_property_readonly("device", &Sensor::device)
      .def_property_readonly("is_open", &Sensor::is_open)
      .def("frame", &Sensor::frame, py::arg("then_more"))
      .def("stop", &Sensor::stop)
      .def("close", &Sensor::close);
}

}  // namespace pelm::python
