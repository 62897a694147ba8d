#include "commands/plant_words.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/error.h"
#include "sparkplug/topic.h"

namespace pelm {
namespace {

constexpr double kMostWaitSeconds = 3600.0;

std::string from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

void PlantWords::bind(OptionBinder& options) {
  options.value("--mqtt", url, "URL", "publish to the plant's broker: mqtt://HOST:PORT or mqtts://HOST:PORT",
                "a broker URL");
  options.value("--group", group, "GROUP", "the station's Sparkplug group (default: pelm)", "a group id");
  options.value("--mqtt-ca", ca, "FILE", "the authority that signed the broker's certificate (mqtts)", "a file");
  options.value("--mqtt-cert", cert, "FILE", "this station's certificate, where the broker asks for one", "a file");
  options.value("--mqtt-key", key, "FILE", "the key of that certificate", "a file");
  options.value("--mqtt-wait", wait, "SECONDS", "how long to wait for the broker to take the inspection (default 5)",
                "a number of seconds");
}

void PlantWords::check(const OptionBinder& options) {
  const Options& configured = options.defaults();
  if (!options.given("--mqtt")) url = configured.mqtt;
  if (!options.given("--group")) group = configured.group;
  if (!options.given("--mqtt-ca")) ca = configured.mqtt_ca;
  if (!options.given("--mqtt-cert")) cert = configured.mqtt_cert;
  if (!options.given("--mqtt-key")) key = configured.mqtt_key;
  if (!sparkplug::valid_id(group)) throw UsageError("--group needs a name without /, + or #");
  double seconds = 0.0;
  const auto [end, err] = std::from_chars(wait.data(), wait.data() + wait.size(), seconds);
  if (wait.empty() || err != std::errc() || end != wait.data() + wait.size() || !std::isfinite(seconds) ||
      seconds < 0.0 || seconds > kMostWaitSeconds) {
    throw UsageError("--mqtt-wait needs a number of seconds from 0 to 3600, not '" + wait + "'");
  }
  wait_for = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0));
  if (!on()) return;
  try {
    address = parse_broker_url(url);
  } catch (const Error& error) {
    throw UsageError("--mqtt: " + error.message());
  }
  address.ca_file = ca;
  address.cert_file = cert;
  address.key_file = key;
}

BrokerAddress with_login(BrokerAddress address) {
  address.user = from_environment("PELM_MQTT_USER");
  address.password = from_environment("PELM_MQTT_PASSWORD");
  return address;
}

}  // namespace pelm
