#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// One serial device the kernel offers, as sysfs describes it. Empty strings
// stand for what is not known (a built-in port has no USB identity).
struct SerialPortInfo {
  std::string device;  // the device node, as in /dev/ttyUSB0
  std::string by_id;   // its stable link, as in /dev/serial/by-id/usb-...
  std::string driver;  // the kernel driver, as in ftdi_sio or serial8250
  std::string vendor_id, product_id;  // USB idVendor and idProduct, in hex
  std::string manufacturer, product, serial;
  bool operator==(const SerialPortInfo&) const = default;
};

// The serial ports under <sysfs_root>/class/tty, in natural order of their
// names (ttyS2 before ttyS10). Virtual terminals and the placeholders of the
// legacy 8250 driver that have no UART behind them are left out. Reads the
// tree by path only, so a test can lay out a fake one; never throws.
std::vector<SerialPortInfo> list_serial_ports(const std::string& sysfs_root = "/sys",
                                              const std::string& dev_root = "/dev");

// One line for `pelm ports`, no newline: device, by-id link, driver,
// vendor:product, manufacturer, product and serial, in that order, two
// spaces between fields and "-" for an unknown one. No field holds two
// spaces in a row, a tab or a newline, so `awk -F '  '` splits it back.
std::string format_port_line(const SerialPortInfo& port);

// The names of those fields, in their order, for a header line.
inline constexpr std::string_view kPortFieldNames =
    "DEVICE  BY-ID  DRIVER  VENDOR:PRODUCT  MANUFACTURER  PRODUCT  SERIAL";

// "ttyS2" < "ttyS10": runs of digits compare by value, the rest by bytes.
bool natural_less(const std::string& a, const std::string& b);

}  // namespace pelm
