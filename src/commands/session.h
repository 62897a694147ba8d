#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/serial_ports.h"

namespace pelm {

class ErrorTrap;
class EventLog;
class FileSystem;
class InputWait;
class SensorLink;
class WallClock;
struct Program;
struct Screen;

// Draws a screen model as a picture file at `path` (the page of its mode);
// a failure raises pelm::Error with a message that names what failed.
using PictureWriter = std::function<void(const Screen& screen, const std::string& path)>;
using PortLister = std::function<std::vector<SerialPortInfo>()>;

// What a command runs on: the machine's services as its needs asked for
// them. main builds it in one place, for every command alike.
struct Session {
  FileSystem& files;
  SensorLink& sensor;  // not yet open
  ErrorTrap& trap;     // keeps the last error it reported, for the command to print
  EventLog& log;
  WallClock& wall;
  InputWait& waits;  // the keys (with a terminal), the sensor line and the end signals
  PictureWriter pictures;
  PortLister ports;
  // One line on standard error at once, for a command that tells as it goes.
  std::function<void(std::string_view)> say;
  // The menu's machine on the terminal, for a command that needs one; else null.
  Program* program = nullptr;
  // What goes to standard output and standard error once the command has
  // ended (and the terminal, where it had one, is given back).
  std::string out;
  std::string err;
};

}  // namespace pelm
