#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/frame.h"
#include "sensor/program.h"
#include "common/program_state.h"
#include "control/error_trap.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_event_log.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_screen_snapshots.h"
#include "fakes/fake_serial_port.h"
#include "fakes/scripted_console_device.h"
#include "screen/console.h"
#include "screen/graphics.h"
#include "screen/screen.h"
#include "sensor/sensor_link.h"

namespace pelm {

// Scripted keys that also keep a copy of the page on show at every key wait,
// so a test can look at each screen the operator was asked to read.
class RecordingKeys : public ScriptedConsoleDevice {
 public:
  std::vector<TextGrid> pages_at_waits;

  Key wait_key(const Screen& screen) override {
    pages_at_waits.push_back(screen.page());
    return ScriptedConsoleDevice::wait_key(screen);
  }
};

// The bytes of one row of a page, trailing blanks (and, on the graphics
// page, cells without text) dropped.
inline std::string row_text(const TextGrid& page, int row) {
  std::string text = page.row_bytes(row);
  text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  return text;
}

// A whole program on fakes: the screen model with scripted keys (F12 saves
// to a fake), a scripted sensor line, files in memory, a clock that does not
// sleep and a log in memory. The link tells its waits on the message line,
// as in the program.
struct TestProgram {
  Screen screen;
  RecordingKeys keys;
  FakeScreenSnapshots snapshots;
  Console console{screen, keys, &snapshots};
  Graphics graphics{screen};
  FakeClock clock;
  FakeSerialPort port;
  FakeEventLog log;
  SensorLink sensor{port, "COM1", {.tell = [this](std::string_view text) { console.show_message(text); }, .log = log}};
  FakeFileSystem files;
  ErrorTrap trap{console, clock, [this] {
                   if (sensor.is_open()) sensor.close();
                 },
                 log};
  ProgramState state;
  Program program{state, console, graphics, sensor, files, trap, log};

  TestProgram() = default;
  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;

  // One 160-byte reply, byte k for row k / 10 + 1 and column k % 10 + 1.
  static std::vector<std::uint8_t> reply(const std::function<std::uint8_t(int row, int col)>& value) {
    std::vector<std::uint8_t> bytes;
    for (int row = 1; row <= Frame::kDataRows; ++row) {
      for (int col = 1; col <= Frame::kDataCols; ++col) bytes.push_back(value(row, col));
    }
    return bytes;
  }
  void sensor_replies(const std::function<std::uint8_t(int row, int col)>& value) {
    port.replies.push_back(reply(value));
  }

  // The text of one row of the page on show, trailing blanks dropped.
  std::string row_text(int row) const { return pelm::row_text(screen.page(), row); }
  std::string text_at(int row, int col, std::size_t length) const {
    return screen.page().row_bytes(row).substr(static_cast<std::size_t>(col - 1), length);
  }
};

// The same, with the sensor port open as the start-up scan leaves it.
struct OpenedProgram : TestProgram {
  OpenedProgram() { sensor.open(); }
};

}  // namespace pelm
