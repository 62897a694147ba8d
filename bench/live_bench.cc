#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <vector>

#include "common/sensor_line.h"
#include "live/live.h"
#include "live/live_sources.h"
#include "live/live_view.h"
#include "fakes/scripted_console_device.h"
#include "services/event_log.h"
#include "system/poll_input_wait.h"
#include "serial/posix_serial_port.h"
#include "system/signal_watch.h"
#include "system/system_wall_clock.h"
#include "random_frame.h"
#include "sim/child_sensor.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using Steady = std::chrono::steady_clock;

// One frame shown in the live view on the screen model, alternating between
// two frames of random raw values, so that most cells change each time.
void BM_LiveViewShowFrame(benchmark::State& state) {
  TestProgram machine;
  LiveView view(machine.console, machine.graphics);
  LiveStatus status;
  status.source = "Sensor COM1";
  status.frames_per_second = 5.45F;
  status.tare = "none";
  view.draw(status);
  Frame frames[2] = {random_frame(), Frame{}};
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frames[1].set(row, col, 255.0F - frames[0].at(row, col));
  }
  int k = 0;
  for (auto _ : state) {
    view.show(&frames[k], status);
    k ^= 1;
  }
}
BENCHMARK(BM_LiveViewShowFrame)->Unit(benchmark::kMicrosecond);

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The whole live loop against the simulated sensor at the line's pace, on a
// real pty, with the screen model (no terminal) for the view: the frame
// period against one reply's line time, and this process's CPU per second
// of it (the sensor is a process of its own).
void BM_LiveAgainstPacedSensor(benchmark::State& state) {
  constexpr int kFrames = 50;
  sim::ChildSensor child = sim::start_child({});
  SignalWatch signals;
  PosixSerialPort port(signals);
  TestProgram machine;
  SensorLink sensor(port, child.device());
  Program program{machine.state, machine.console, machine.graphics, sensor, machine.files, machine.trap, no_event_log()};
  PollInputWait waits(signals, nullptr, port);
  SystemWallClock wall;
  for (auto _ : state) {
    SensorFrames frames(sensor);
    LiveSession session({}, program, waits, wall, frames);
    std::vector<Steady::time_point> shown;
    double cpu_at_first = 0;
    machine.keys.on_present = [&](const Screen&) {
      if (session.frames_shown() == static_cast<int>(shown.size())) return;
      shown.push_back(Steady::now());
      if (shown.size() == 1) cpu_at_first = cpu_seconds();
      if (session.frames_shown() == kFrames) machine.keys.press('q');
    };
    session.run();
    const double cpu = cpu_seconds() - cpu_at_first;
    const double seconds = std::chrono::duration<double>(shown.back() - shown.front()).count();
    const double period = seconds / (kFrames - 1);
    state.counters["period_ms"] = period * 1e3;
    state.counters["period_per_line_time"] = period / std::chrono::duration<double>(line::kReplyTime).count();
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    machine.keys.on_present = nullptr;
  }
}
BENCHMARK(BM_LiveAgainstPacedSensor)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelm
