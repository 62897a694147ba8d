#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serial/serial_ports.h"

namespace pelm {

class AppendingFile;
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
// The same picture as the bytes of a PNG file, for standard output.
using PictureEncoder = std::function<std::string(const Screen& screen)>;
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
  PictureEncoder picture_bytes;
  PortLister ports;
  // Puts a file's bytes in place of `path` in one step, safely on disk (a
  // chart); raises pelm::Error naming the file.
  std::function<void(const std::string& path, std::span<const std::uint8_t> bytes)> write_file;
  // This computer's name, the station's name unless one is given.
  std::string host;
  // One line on standard error at once, for a command that tells as it goes.
  std::function<void(std::string_view)> say;
  // Standard output at once, for a command without a terminal whose output
  // may be longer than is worth holding (a history's list); empty where
  // standard output waits for the command's end.
  std::function<void(std::string_view)> print;
  // Lines to standard output at once, each in one piece, for a command
  // that writes as it goes (pelm record -o -).
  AppendingFile& standard_output;
  // The menu's machine on the terminal, for a command that needs one; else null.
  Program* program = nullptr;
  // What goes to standard output and standard error once the command has
  // ended (and the terminal, where it had one, is given back).
  std::string out;
  std::string err;
  // Readable once an end signal has come, for a command that waits on
  // descriptors of its own (the collector's broker); -1 when there is none.
  int end_fd = -1;
};

}  // namespace pelm
