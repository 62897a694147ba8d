#include "serial/serial_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace pelm {

// Failures show a port as its line.
static void PrintTo(const SerialPortInfo& port, std::ostream* out) { *out << format_port_line(port); }

namespace {

namespace fs = std::filesystem;

// A sysfs and a /dev laid out as the kernel and udev lay them, relative
// links included, in a temporary folder.
class FakeSystem {
 public:
  FakeSystem() {
    std::string pattern = (fs::temp_directory_path() / "pelm-sysfs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(sys() / "class" / "tty");
    fs::create_directories(dev() / "serial" / "by-id");
  }
  ~FakeSystem() { fs::remove_all(root_); }
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  fs::path sys() const { return root_ / "sys"; }
  fs::path dev() const { return root_ / "dev"; }

  // A device folder under sys/devices with its attributes.
  fs::path device(const std::string& path, const std::map<std::string, std::string>& attributes = {}) {
    const fs::path dir = sys() / "devices" / path;
    fs::create_directories(dir);
    for (const auto& [name, value] : attributes) std::ofstream(dir / name) << value << "\n";
    return dir;
  }
  void bind(const fs::path& device_dir, const std::string& bus, const std::string& driver) {
    const fs::path bus_dir = sys() / "bus" / bus;
    fs::create_directories(bus_dir / "drivers" / driver);
    link(device_dir / "subsystem", bus_dir);
    link(device_dir / "driver", bus_dir / "drivers" / driver);
  }
  // The tty's class folder below `parent`, its `device` link to `device_dir`
  // (none for a virtual terminal) and its entry in class/tty.
  void tty(const std::string& name, const fs::path& parent, const fs::path& device_dir,
           const std::map<std::string, std::string>& attributes = {}) {
    const fs::path dir = parent / "tty" / name;
    fs::create_directories(dir);
    for (const auto& [key, value] : attributes) std::ofstream(dir / key) << value << "\n";
    if (!device_dir.empty()) link(dir / "device", device_dir);
    link(sys() / "class" / "tty" / name, dir);
  }
  void node(const std::string& name) { std::ofstream(dev() / name).put('\0'); }
  void by_id(const std::string& name, const std::string& target) {
    fs::create_symlink(target, dev() / "serial" / "by-id" / name);
  }
  std::string dev_path(const std::string& name) const { return (dev() / name).string(); }
  std::string by_id_path(const std::string& name) const { return (dev() / "serial" / "by-id" / name).string(); }

 private:
  static void link(const fs::path& from, const fs::path& to) {
    fs::create_directory_symlink(fs::relative(to, from.parent_path()), from);
  }
  fs::path root_;
};

// The ports of a desk PC with two USB adapters, an Arduino, one built-in
// UART found through ACPI and the legacy 8250 ports, of which only some
// have a UART behind them.
void lay_out_desk_pc(FakeSystem& system) {
  // The root hub carries ids too: the walk up must stop at the nearest.
  const fs::path hub = system.device("pci0000:00/0000:00:14.0/usb1", {{"idVendor", "1d6b"}, {"idProduct", "0002"}});
  const fs::path ftdi = system.device("pci0000:00/0000:00:14.0/usb1/1-2",
                                      {{"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"},
                                       {"product", "FT232R USB UART"}, {"serial", "A50285BI"}});
  const fs::path ftdi_port = system.device("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
  system.bind(ftdi_port, "usb-serial", "ftdi_sio");
  system.tty("ttyUSB0", ftdi_port, ftdi_port);
  system.node("ttyUSB0");
  system.by_id("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");

  system.device("pci0000:00/0000:00:14.0/usb1/1-4", {{"idVendor", "1a86"}, {"idProduct", "7523"}, {"product", "USB Serial"}});
  const fs::path ch340_port = system.device("pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/ttyUSB2");
  system.bind(ch340_port, "usb-serial", "ch341");
  system.tty("ttyUSB2", ch340_port, ch340_port);

  system.device("pci0000:00/0000:00:14.0/usb1/1-3",
                {{"idVendor", "2341"}, {"idProduct", "0043"}, {"manufacturer", "Arduino (www.arduino.cc)"},
                 {"serial", "75830333"}});
  const fs::path acm = system.device("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", {{"bInterfaceNumber", "00"}});
  system.bind(acm, "usb", "cdc_acm");
  system.tty("ttyACM0", acm, acm);
  system.by_id("usb-Arduino__www.arduino.cc__75830333-if00", "../../ttyACM0");  // udev made it, no node yet

  // Since kernel 6.5 a serial-core port hangs below a controller and a port
  // device of the serial-base bus.
  const fs::path pnp = system.device("pnp0/00:01");
  system.bind(pnp, "pnp", "serial");
  const fs::path ctrl = system.device("pnp0/00:01/00:01:0");
  system.bind(ctrl, "serial-base", "ctrl");
  const fs::path port = system.device("pnp0/00:01/00:01:0/00:01:0.0");
  system.bind(port, "serial-base", "port");
  system.tty("ttyS0", port, port, {{"type", "4"}});

  const fs::path legacy = system.device("platform/serial8250");
  system.bind(legacy, "platform", "serial8250");
  const fs::path legacy_ctrl = system.device("platform/serial8250/serial8250:0");
  system.bind(legacy_ctrl, "serial-base", "ctrl");
  for (const char* name : {"ttyS1", "ttyS2", "ttyS3", "ttyS5"}) {
    const std::string line = std::string(name).substr(4);
    const fs::path legacy_port = system.device("platform/serial8250/serial8250:0/serial8250:0." + line);
    system.bind(legacy_port, "serial-base", "port");
    system.tty(name, legacy_port, legacy_port, {{"type", line == "5" ? "4" : "0"}});
  }
  // Older kernels hang legacy ports on the platform device itself.
  system.tty("ttyS10", legacy, legacy, {{"type", "4"}});
  system.tty("ttyS4", legacy, legacy);  // no type to read: not trusted

  const fs::path virtual_ttys = system.sys() / "devices" / "virtual";
  for (const char* name : {"tty1", "console", "ptmx"}) system.tty(name, virtual_ttys, {});
  system.by_id("usb-Gone_Adapter-if00-port0", "../../ttyUSB7");
}

TEST(SerialPorts, ListsTheRealPortsInNaturalOrderWithTheirUsbIdentity) {
  FakeSystem system;
  lay_out_desk_pc(system);

  const std::vector<SerialPortInfo> expected = {
      {system.dev_path("ttyACM0"), system.by_id_path("usb-Arduino__www.arduino.cc__75830333-if00"), "cdc_acm",
       "2341", "0043", "Arduino (www.arduino.cc)", "", "75830333"},
      {system.dev_path("ttyS0"), "", "serial", "", "", "", "", ""},
      {system.dev_path("ttyS5"), "", "serial8250", "", "", "", "", ""},
      {system.dev_path("ttyS10"), "", "serial8250", "", "", "", "", ""},
      {system.dev_path("ttyUSB0"), system.by_id_path("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"), "ftdi_sio",
       "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"},
      {system.dev_path("ttyUSB2"), "", "ch341", "1a86", "7523", "", "USB Serial", ""},
  };
  EXPECT_EQ(list_serial_ports(system.sys().string(), system.dev().string()), expected);
}

TEST(SerialPorts, AMissingTreeListsNothing) {
  FakeSystem system;
  fs::remove_all(system.sys());
  fs::remove_all(system.dev());
  EXPECT_TRUE(list_serial_ports(system.sys().string(), system.dev().string()).empty());
}

TEST(SerialPorts, NaturalOrderComparesNumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each pair in order: `a` before `b`, and never the other way round; equal
  // numbers (01 and 1) fall back to the bytes, so the order stays strict.
  const Case cases[] = {
      {"ttyS2", "ttyS10"},   {"ttyS9", "ttyS10"},     {"ttyACM0", "ttyS0"}, {"ttyS0", "ttyUSB0"},
      {"ttyS01", "ttyS1"},   {"ttyUSB", "ttyUSB0"},   {"ttyS1a", "ttyS1b"}, {"ttyS2x", "ttyS10"},
      {"tty", "ttyS0"},      {"ttyS099", "ttyS100"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(natural_less(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(natural_less(c.b, c.a)) << c.b << " < " << c.a;
  }
  EXPECT_FALSE(natural_less("ttyS3", "ttyS3"));
}

std::vector<std::string> split_on_two_spaces(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find("  ", start)) != std::string::npos; start = at + 2) {
    fields.push_back(line.substr(start, at - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

TEST(SerialPorts, APortLineHasSevenFieldsWithDashesForTheUnknown) {
  struct Case {
    SerialPortInfo port;
    std::string line;
  };
  const Case cases[] = {
      {{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ftdi_sio", "0403",
        "6001", "FTDI", "FT232R USB UART", "A50285BI"},
       "/dev/ttyUSB0  /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0  ftdi_sio  0403:6001  FTDI  "
       "FT232R USB UART  A50285BI"},
      {{"/dev/ttyS0", "", "serial", "", "", "", "", ""}, "/dev/ttyS0  -  serial  -  -  -  -"},
      {{"/dev/ttyUSB1", "", "", "1a86", "", "  ", " USB\t  Serial \n", ""},
       "/dev/ttyUSB1  -  -  1a86:-  -  USB Serial  -"},
      // Strings an adapter reports that would drive the terminal.
      {{"/dev/ttyUSB2", "", "cp210x", "10c4", "ea60", "\x1b]52;c;cm0gLXJmIH4=\x07", "\x1b[2J\xc2\x9b" "6n", "\x9d\x7f"},
       "/dev/ttyUSB2  -  cp210x  10c4:ea60  \\x1b]52;c;cm0gLXJmIH4=\\x07  \\x1b[2J\\u009b6n  \\x9d\\x7f"},
  };
  for (const Case& c : cases) {
    const std::string line = format_port_line(c.port);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(split_on_two_spaces(line).size(), 7u) << line;
  }
}

}  // namespace
}  // namespace pelm
