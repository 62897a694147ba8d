#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/program_state.h"
#include "control/error_trap.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fake_file_system.h"
#include "platform/fake_serial_port.h"
#include "platform/scripted_console_device.h"
#include "platform/screen.h"
#include "sensor/sensor_link.h"

namespace pelm::testing {

// Keys from a script, and a copy of the text page each time it is shown
// and each time a key is awaited.
struct RecordingConsoleDevice : ScriptedConsoleDevice {
  struct Wait {
    TextGrid page;
    int cursor_row, cursor_col;
  };
  std::vector<TextGrid> shown;
  std::vector<Wait> key_waits;
  void present(const Screen& screen) override {
    ScriptedConsoleDevice::present(screen);
    shown.push_back(screen.text);
  }
  Key wait_key(const Screen& screen) override {
    key_waits.push_back({screen.text, screen.cursor_row, screen.cursor_col});
    return ScriptedConsoleDevice::wait_key(screen);
  }
};

// Everything a function of the program works with, made of fakes: keys
// from a script, a screen model, a scripted sensor line and files in memory.
struct TestProgram {
  ProgramState state;
  Screen screen;
  RecordingConsoleDevice device;
  Console console{screen, device};
  FakeClock clock;
  FakeSerialPort port;
  SensorLink sensor{port, "COM1"};
  FakeFileSystem files;
  ErrorTrap trap{console, clock, [this] { sensor.close(); }};

  TestProgram() { sensor.open(); }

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

  // The text of one row without its trailing spaces.
  std::string row_text(int row) const {
    std::string text = screen.text.row_bytes(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string text_at(int row, int col, std::size_t length) const {
    return screen.text.row_bytes(row).substr(static_cast<std::size_t>(col - 1), length);
  }
};

}  // namespace pelm::testing
