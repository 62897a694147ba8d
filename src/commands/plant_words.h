#pragma once

#include <chrono>
#include <string>

#include "commands/command.h"
#include "mqtt/broker_address.h"

namespace pelm {

// --mqtt and its company on a station command that publishes to the
// plant, with pelm.conf's values where the line gives none. The login
// never comes from here: PELM_MQTT_USER and PELM_MQTT_PASSWORD only.
struct PlantWords {
  std::string url, group, ca, cert, key;
  std::string wait = "5";

  void bind(OptionBinder& options);
  // Raises UsageError for a URL, group or wait that cannot be.
  void check(const OptionBinder& options);
  bool on() const { return !url.empty(); }

  BrokerAddress address;  // without the login until run time
  std::chrono::milliseconds wait_for{5000};
};

// The broker's user and password, from the environment.
BrokerAddress with_login(BrokerAddress address);

}  // namespace pelm
