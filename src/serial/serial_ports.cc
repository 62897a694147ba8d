#include "serial/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/outside_text.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The kernel gives an attribute one page at most.
constexpr std::streamsize kLongestAttribute = 4096;

// The first line of a sysfs attribute without its newline; empty when the
// file is missing or unreadable (many attributes are root-only or absent).
std::string read_attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string text(static_cast<std::size_t>(kLongestAttribute), '\0');
  if (!in) return "";
  in.read(text.data(), kLongestAttribute);
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && is_space(line.back())) line.pop_back();
  return line;
}

// The last part of where a sysfs link points: a driver's or a bus's name.
std::string link_target_name(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? "" : target.filename().string();
}

bool is_inside(const fs::path& dir, const fs::path& top) {
  const fs::path relative = dir.lexically_relative(top);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// Kernels from 6.5 on hang each serial-core port below two devices of their
// own "serial-base" bus, whose drivers ("port", "ctrl") say nothing about
// the hardware; the driver worth showing sits on the device above them.
fs::path hardware_device(fs::path device, const fs::path& top) {
  while (link_target_name(device / "subsystem") == "serial-base" && is_inside(device.parent_path(), top)) {
    device = device.parent_path();
  }
  return device;
}

// The USB device a port belongs to: the nearest ancestor that carries a
// vendor and product id. An interface or a usb-serial port below it has none.
std::optional<fs::path> usb_device_of(fs::path dir, const fs::path& top) {
  for (; is_inside(dir, top); dir = dir.parent_path()) {
    std::error_code error;
    if (fs::exists(dir / "idVendor", error) && fs::exists(dir / "idProduct", error)) return dir;
  }
  return std::nullopt;
}

void read_usb_identity(const fs::path& usb, SerialPortInfo& port) {
  port.vendor_id = read_attribute(usb / "idVendor");
  port.product_id = read_attribute(usb / "idProduct");
  port.manufacturer = read_attribute(usb / "manufacturer");
  port.product = read_attribute(usb / "product");
  port.serial = read_attribute(usb / "serial");
}

// The 8250 driver registers a fixed number of legacy ports whether or not a
// UART answers at their addresses; those without one report type 0 (unknown).
// Where the attribute cannot be read, a legacy 8250 port is not trusted.
bool has_uart(const fs::path& tty_dir, const std::string& driver) {
  const std::string type = read_attribute(tty_dir / "type");
  if (!type.empty()) return type != "0";
  return driver != "serial8250";
}

fs::path resolved(const fs::path& path) {
  std::error_code error;
  const fs::path full = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : full;
}

// Device node (resolved) -> the first by-id link to it, by name. Resolved by
// hand: a link whose node is missing still names the device it is meant for.
std::map<fs::path, fs::path> by_id_links(const fs::path& dev_root) {
  const fs::path folder = dev_root / "serial" / "by-id";
  std::map<fs::path, fs::path> links;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path link = it->path();
    std::error_code link_error;
    const fs::path target = fs::read_symlink(link, link_error);
    if (link_error) continue;
    const fs::path node = resolved(target.is_absolute() ? target : folder / target);
    auto [known, added] = links.emplace(node, link);
    if (!added && link.filename() < known->second.filename()) known->second = link;
  }
  return links;
}

struct Roots {
  fs::path sysfs_top;  // resolved <sysfs_root>, the walks up stop there
  fs::path dev;
  std::map<fs::path, fs::path> by_id;
};

std::optional<SerialPortInfo> port_of(const fs::path& tty_dir, const Roots& roots) {
  std::error_code error;
  const fs::path device = fs::canonical(tty_dir / "device", error);
  if (error) return std::nullopt;  // a virtual terminal, a pty master, the console

  SerialPortInfo port;
  port.driver = link_target_name(hardware_device(device, roots.sysfs_top) / "driver");
  if (!has_uart(tty_dir, port.driver)) return std::nullopt;

  const fs::path node = roots.dev / tty_dir.filename();
  port.device = node.string();
  if (auto link = roots.by_id.find(resolved(node)); link != roots.by_id.end()) port.by_id = link->second.string();
  if (auto usb = usb_device_of(device, roots.sysfs_top)) read_usb_identity(*usb, port);
  return port;
}

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

// Negative, zero or positive as `a` sorts before, with or after `b`.
int natural_compare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (!is_digit(a[i]) || !is_digit(b[j])) {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
      ++i, ++j;
      continue;
    }
    while (i + 1 < a.size() && a[i] == '0' && is_digit(a[i + 1])) ++i;
    while (j + 1 < b.size() && b[j] == '0' && is_digit(b[j + 1])) ++j;
    std::size_t a_end = i, b_end = j;
    while (a_end < a.size() && is_digit(a[a_end])) ++a_end;
    while (b_end < b.size() && is_digit(b[b_end])) ++b_end;
    if (a_end - i != b_end - j) return a_end - i < b_end - j ? -1 : 1;  // fewer digits, smaller value
    if (int order = a.substr(i, a_end - i).compare(b.substr(j, b_end - j))) return order;
    i = a_end, j = b_end;
  }
  return (i < a.size()) - (j < b.size());
}

// Unknown fields show as "-"; white space inside one shrinks to one space,
// which keeps the two-space separator unambiguous. What a USB adapter says
// of itself is anyone's to choose, so its other controls are spelt out.
std::string field(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!is_space(c)) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "-" : escape_controls(out);
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
  const int order = natural_compare(a, b);
  return order < 0 || (order == 0 && a < b);  // "ttyS01" and "ttyS1" still differ
}

std::vector<SerialPortInfo> list_serial_ports(const std::string& sysfs_root, const std::string& dev_root) {
  const Roots roots{resolved(sysfs_root), dev_root, by_id_links(dev_root)};
  std::vector<SerialPortInfo> ports;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(sysfs_root) / "class" / "tty", error), end; !error && it != end;
       it.increment(error)) {
    if (auto port = port_of(it->path(), roots)) ports.push_back(std::move(*port));
  }
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return natural_less(file_name_of(a.device), file_name_of(b.device));
  });
  return ports;
}

std::string format_port_line(const SerialPortInfo& port) {
  const bool has_ids = !port.vendor_id.empty() || !port.product_id.empty();
  const std::string ids = has_ids ? field(port.vendor_id) + ":" + field(port.product_id) : "-";
  std::string line;
  for (const std::string& part : {field(port.device), field(port.by_id), field(port.driver), ids,
                                  field(port.manufacturer), field(port.product), field(port.serial)}) {
    if (!line.empty()) line += "  ";
    line += part;
  }
  return line;
}

}  // namespace pelm
