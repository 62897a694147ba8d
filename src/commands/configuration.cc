#include "commands/configuration.h"

#include <optional>
#include <span>
#include <string_view>

#include "commands/source_options.h"
#include "common/error.h"
#include "mqtt/broker_address.h"
#include "sparkplug/topic.h"

namespace pelm {
namespace {

// `value` into `into` when it is one of `kinds`.
bool take_kind(std::span<const std::string_view> kinds, const std::string& value, std::string& into) {
  for (const std::string_view kind : kinds) {
    if (value == kind) {
      into = value;
      return true;
    }
  }
  return false;
}

// A file named as from anywhere, as the calibration is.
bool take_absolute(const std::string& value, std::string& into) {
  if (!value.starts_with('/')) return false;
  into = value;
  return true;
}

bool take_broker(const std::string& value, std::string& into) {
  try {
    (void)parse_broker_url(value);
  } catch (const Error&) {
    return false;
  }
  into = value;
  return true;
}

bool take_name(const std::string& value, std::string& into) {
  if (!is_plant_name(value)) return false;
  into = value;
  return true;
}

}  // namespace

bool is_plant_name(const std::string& value) {
  if (value.size() > 64 || !sparkplug::valid_id(value)) return false;
  for (const char c : value) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::vector<ConfigKey> option_keys(Options& into) {
  return {
      // A port is named as from anywhere: a relative name would depend on
      // the folder each run starts in.
      {"port", "a device's absolute name, as in port = /dev/ttyUSB0",
       [&into](const std::string& value) {
         if (!value.starts_with('/')) return false;
         into.port = value;
         return true;
       }},
      {"timeout", "a number of seconds, 0 or more",
       [&into](const std::string& value) {
         const std::optional<double> seconds = timeout_of(value);
         if (seconds) into.timeout_seconds = *seconds;
         return seconds.has_value();
       }},
      {"log", "a file name",
       [&into](const std::string& value) {
         into.log_file = value;
         return true;
       }},
      {"graphics", "one of auto, sixel, kitty, braille",
       [&into](const std::string& value) { return take_kind(kGraphicsKinds, value, into.graphics); }},
      {"display", "one of terminal, window",
       [&into](const std::string& value) { return take_kind(kDisplayKinds, value, into.display); }},
      // As the port, from anywhere: the same pad's calibration in every folder.
      {"calibration", "a calibration file's absolute name, as in calibration = /home/me/pad.json",
       [&into](const std::string& value) {
         if (!value.starts_with('/')) return false;
         into.calibration = value;
         return true;
       }},
      // The plant link. The broker's login never lies here: the environment
      // gives it (PELM_MQTT_USER, PELM_MQTT_PASSWORD).
      {"mqtt", "a broker URL without a login, as in mqtt = mqtts://broker.plant:8883",
       [&into](const std::string& value) { return take_broker(value, into.mqtt); }},
      {"group", "a Sparkplug group id: up to 64 printable characters, no spaces, /, + or #",
       [&into](const std::string& value) { return take_name(value, into.group); }},
      {"mqtt_ca", "a file's absolute name, as in mqtt_ca = /etc/pelm/plant-ca.pem",
       [&into](const std::string& value) { return take_absolute(value, into.mqtt_ca); }},
      {"mqtt_cert", "a file's absolute name, as in mqtt_cert = /etc/pelm/station.pem",
       [&into](const std::string& value) { return take_absolute(value, into.mqtt_cert); }},
      {"mqtt_key", "a file's absolute name, as in mqtt_key = /etc/pelm/station.key",
       [&into](const std::string& value) { return take_absolute(value, into.mqtt_key); }},
      {"station", "a station name: up to 64 printable characters, no spaces, /, + or #",
       [&into](const std::string& value) { return take_name(value, into.station); }},
      // The pad's name on the plant where no calibration names it.
      {"pad", "a pad name: up to 64 printable characters, no spaces, /, + or #",
       [&into](const std::string& value) { return take_name(value, into.pad); }},
  };
}

Configured configured_options(FileSystem& files, const ConfigSources& sources) {
  Configured configured;
  const std::vector<ConfigKey> keys = option_keys(configured.options);
  for (const std::string& path : config_files(sources.places)) {
    std::string passed_over;
    if (read_config_file(files, path, keys, &passed_over) == ConfigFound::kNotReadable) {
      configured.notes.push_back(passed_over);
    }
  }
  if (!sources.pelm_port.empty()) take_config_value(keys, "port", sources.pelm_port, "PELM_PORT");
  return configured;
}

}  // namespace pelm
