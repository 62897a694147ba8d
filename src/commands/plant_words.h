#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "common/sensor_line.h"
#include "mqtt/broker_address.h"
#include "plant/plant_link.h"

namespace pelm {

struct Calibration;
class FileSystem;

// --mqtt and its company on a command that publishes to the plant, with
// pelm.conf's values where the line gives none. The login never comes
// from here: PELM_MQTT_USER and PELM_MQTT_PASSWORD only.
struct PlantWords {
  std::string url, group, ca, cert, key, pad;
  std::string wait = "5";
  std::string rate;

  // --mqtt, --group, --mqtt-ca, --mqtt-cert, --mqtt-key and --pad.
  void bind(OptionBinder& options);
  // inspect's --mqtt-wait.
  void bind_wait(OptionBinder& options);
  // --mqtt-rate, for a command that sends the pad's frames.
  void bind_rate(OptionBinder& options);
  // Raises UsageError for a URL, group, pad, wait or rate that cannot be.
  void check(const OptionBinder& options);
  bool on() const { return !url.empty(); }
  // After check: raises UsageError for a station name given on the line
  // that cannot name an edge node, when the link is on.
  void check_station(const std::string& name) const;

  // With the link on, once the run's calibration is known (none: null):
  // the pad's name and the calibration's id. The name is --pad's, else the
  // calibration's, else pelm.conf's pad, else "pad". An output that ends
  // `command` (status 2) when the calibration's pad name cannot be a
  // device id.
  std::optional<CommandOutput> prepare(const Calibration* calibration, std::string_view command);
  // The same for the calibration file `path` (none when empty), read here;
  // one that cannot be read ends `command` with status 3.
  std::optional<CommandOutput> prepare(FileSystem& files, const std::string& path, std::string_view command);

  // The link's options for the station `station` judging against
  // `reference` (empty for none), its history in `history`, with the login
  // from the environment.
  plant::PlantLinkOptions link_options(const std::string& station, const std::string& reference,
                                       const std::string& history) const;
  // A link of frames alone for the station `station`; null when the link
  // is off.
  std::unique_ptr<plant::PlantLink> frames_link(const std::string& station) const;

  BrokerAddress address;  // without the login until run time
  std::chrono::milliseconds wait_for{5000};
  double frames_per_second = line::kMostFramesPerSecond;  // --mqtt-rate
  std::string device = "pad";
  std::string calibration_id;  // empty without a calibration

 private:
  bool waits_ = false, rates_ = false, pad_given_ = false;
  std::string configured_pad_;
};

// The broker's user and password, from the environment.
BrokerAddress with_login(BrokerAddress address);

}  // namespace pelm
