#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace pelm {

// The errors of the sensor port in plain words: what failed, on which
// device, the system's reason and what the operator can do about it.

// The group that serial ports are given to (Debian's); a user in it may
// open them.
inline constexpr std::string_view kSerialGroup = "dialout";

// A failed open(2) of the device, by its errno: 70 for a permission the
// operator lacks, 68 for the rest (not found, busy, no port behind it). For
// a permission, the advice names the device's group to join where that
// group may read and write it, and else a udev rule that gives the device
// to the serial group.
Error port_open_error(const std::string& device, int err);
// Another program holds the device; `reason` says how we know.
Error port_busy_error(const std::string& device, std::string_view reason);
// The device is no serial line, or will not take the sensor's settings.
Error not_a_serial_port_error(const std::string& device, std::string_view reason);
// The device is the terminal the program itself runs in.
Error own_terminal_error(const std::string& device);
// A failed read, write or flush (57); `what` is the operation.
Error port_io_error(const std::string& device, std::string_view what, std::string_view reason);

// Advice for a port that is not there or not the sensor's.
inline constexpr std::string_view kFindThePort =
    "set --port (pelm ports or ls /dev/serial/by-id lists the ports)";

}  // namespace pelm
