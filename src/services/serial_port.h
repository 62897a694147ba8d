#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelm {

// The line to the sensor. Failures raise pelm::Error in plain words (see
// Error::message): 68 when the device cannot be opened (not found, held by
// another program, not a serial device, the program's own terminal), 70
// when opening it is not permitted, 57 for an I/O failure or a line that
// went dead, 52 for any use of a port that is not open.
class SerialPort {
 public:
  static constexpr std::chrono::milliseconds kNoLimit{-1};

  virtual ~SerialPort() = default;
  // 9600 baud, 8 data bits, 2 stop bits, no parity, raw, no flow control.
  virtual void open(const std::string& device) = 0;
  // Returns only when every byte has been handed to the driver.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  // Waits up to `limit` (kNoLimit: without end) for the next byte; nothing
  // when none came in that time.
  virtual std::optional<std::uint8_t> read_byte_within(std::chrono::milliseconds limit) = 0;
  // Waits without a time limit until a byte has arrived.
  std::uint8_t read_byte() { return *read_byte_within(kNoLimit); }
  // True when a read would not wait: a byte has arrived and not been read,
  // or the line has failed so that the read fails at once. Never blocks;
  // false on a port that is not open.
  virtual bool has_buffered_byte() = 0;
  // Takes bytes that have arrived, at most bytes.size(), without waiting: 0
  // when none have. It may take fewer than have arrived; a loop calls it
  // until it returns 0 or fewer than asked before it waits again. For loops
  // that wait on the line and the keys at once.
  virtual std::size_t read_available(std::span<std::uint8_t> bytes) = 0;
  // Drops input that has arrived but not been read.
  virtual void discard_input() = 0;
  // Never blocks; pending output is dropped and the line settings are put
  // back as they were found. Closing a closed port does nothing.
  virtual void close() = 0;
  virtual bool is_open() const = 0;
};

}  // namespace pelm
