/*
 * Turns the plant options of a command into a broker address, a pad name and the limits on waiting
 * and frame rate. The bind methods tie the options to the fields, check fills gaps from the
 * configuration and validates, prepare settles the device and calibration id, and link_options or
 * frames_link build what the plant link needs. They must run in that order, as each step reads
 * fields the one before has set. An empty url means the link is off, and the later steps then do
 * nothing or return nothing.
 */
#include "commands/plant_words.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calibration/calibration_file.h"
#include "commands/configuration.h"
#include "commands/station_command_support.h"
#include "common/error.h"
#include "sparkplug/topic.h"

namespace pelm {
namespace {

// The message in check spells this limit out as 3600, and the least rate below as 0.01; change the
// figures and the words together.
constexpr double kMostWaitSeconds = 3600.0;
constexpr double kLeastFramesPerSecond = 0.01;

std::string from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A number in [least, most], or nothing.
std::optional<double> number_within(const std::string& text, double least, double most) {
  double value = 0.0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be the end of the text, so "5Hz" is refused although from_chars reads the 5. The
  // isfinite test is needed for "nan", which is neither below least nor above most and would slip
  // through the range test.
  if (text.empty() || err != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

// The line's rate as the usage words give it: two places, rounded down, so
// that the figure shown is itself taken.
std::string most_rate_text() {
  char text[16];
  // With %.2f alone a rate of 5.196 would be shown as 5.20, a figure number_within refuses;
  // floor(519.6) / 100 gives 5.19.
  std::snprintf(text, sizeof text, "%.2f", std::floor(line::kMostFramesPerSecond * 100.0) / 100.0);
  return text;
}

}  // namespace

void PlantWords::bind(OptionBinder& options) {
  options.value("--mqtt", url, "URL", "publish to the plant's broker: mqtt://HOST:PORT or mqtts://HOST:PORT",
                "a broker URL");
  options.value("--group", group, "GROUP", "the station's Sparkplug group (default: pelm)", "a group id");
  options.value("--mqtt-ca", ca, "FILE", "the authority that signed the broker's certificate (mqtts)", "a file");
  options.value("--mqtt-cert", cert, "FILE", "this station's certificate, where the broker asks for one", "a file");
  options.value("--mqtt-key", key, "FILE", "the key of that certificate", "a file");
  options.value("--pad", pad, "NAME", "the pad's name on the plant (default: the calibration's, else pad)", "a name");
}

void PlantWords::bind_wait(OptionBinder& options) {
  // Tells check to read wait. A command that does not offer the option leaves the flag false, and
  // wait_for keeps its initial 5000 ms.
  waits_ = true;
  options.value("--mqtt-wait", wait, "SECONDS", "how long to wait for the broker to take the inspection (default 5)",
                "a number of seconds");
}

void PlantWords::bind_rate(OptionBinder& options) {
  rates_ = true;
  options.value("--mqtt-rate", rate, "HZ",
                "the most frames a second that go to the plant (default and most " + most_rate_text() +
                    ", the sensor line's)",
                "frames a second");
}

void PlantWords::check(const OptionBinder& options) {
  const Options& configured = options.defaults();
  // The test is whether the option was given, not whether its text is empty, so an empty value on
  // the line still wins over the configuration: --mqtt "" turns off a link that the configuration
  // turns on.
  if (!options.given("--mqtt")) url = configured.mqtt;
  if (!options.given("--group")) group = configured.group;
  if (!options.given("--mqtt-ca")) ca = configured.mqtt_ca;
  if (!options.given("--mqtt-cert")) cert = configured.mqtt_cert;
  if (!options.given("--mqtt-key")) key = configured.mqtt_key;
  // Kept apart from pad, because the calibration's name ranks between the two and is not known
  // until prepare.
  configured_pad_ = configured.pad;
  if (!sparkplug::valid_id(group)) throw UsageError("--group needs a name without /, + or #");
  pad_given_ = options.given("--pad");
  if (pad_given_ && !is_plant_name(pad)) {
    throw UsageError("--pad needs a pad name: up to 64 printable characters, no spaces, /, + or #, not '" +
                     printable(pad) + "'");
  }
  if (waits_) {
    const std::optional<double> seconds = number_within(wait, 0.0, kMostWaitSeconds);
    if (!seconds) throw UsageError("--mqtt-wait needs a number of seconds from 0 to 3600, not '" + wait + "'");
    // Fractions of a second count down to a millisecond and the rest is cut off: "0.5" gives 500
    // ms and "0.0005" gives 0. The limit of 3600 keeps the product small enough for the
    // conversion.
    wait_for = std::chrono::milliseconds(static_cast<std::int64_t>(*seconds * 1000.0));
  }
  // Unlike wait, rate has no default text, so it is read only when given; otherwise
  // frames_per_second stays at the line's most.
  if (rates_ && options.given("--mqtt-rate")) {
    const std::optional<double> hz = number_within(rate, kLeastFramesPerSecond, line::kMostFramesPerSecond);
    if (!hz) {
      throw UsageError("--mqtt-rate needs a number of frames a second from 0.01 to " + most_rate_text() + ", not '" +
                       rate + "'");
    }
    frames_per_second = *hz;
  }
  // The group, pad, wait and rate above are checked even with the link off; only the address needs
  // a URL.
  if (!on()) return;
  try {
    address = parse_broker_url(url);
  } catch (const Error& error) {
    throw UsageError("--mqtt: " + error.message());
  }
  // Set after the parse, which replaces the whole address.
  address.ca_file = ca;
  address.cert_file = cert;
  address.key_file = key;
}

void PlantWords::check_station(const std::string& name) const {
  // With the link off a name such as "line/3" passes, since it does not become part of a topic.
  if (on() && !sparkplug::valid_id(name)) throw UsageError("a station name on the plant holds no /, + or #");
}

std::optional<CommandOutput> PlantWords::prepare(const Calibration* calibration, std::string_view command) {
  if (!on()) return std::nullopt;
  // The qualified name is needed: inside the struct, calibration_id alone means the field and
  // hides the function.
  calibration_id = calibration != nullptr ? pelm::calibration_id(*calibration) : std::string();
  if (pad_given_) {
    device = pad;
  } else if (calibration != nullptr && !calibration->pad_name.empty()) {
    // This test is looser than the one for --pad: "bench pad 2" with its spaces is taken from a
    // calibration but refused on the line. Only a name that would be used is tested, so --pad gets
    // a run past a calibration whose name does not fit.
    if (!sparkplug::valid_id(calibration->pad_name)) {
      return CommandOutput{kStatusUsage, "",
                           "pelm " + std::string(command) + ": the calibration's pad name '" +
                               printable(calibration->pad_name) +
                               "' cannot name a device on the plant (it holds /, + or #): --pad gives one\n"};
    }
    device = calibration->pad_name;
  } else {
    device = configured_pad_.empty() ? std::string("pad") : configured_pad_;
  }
  return std::nullopt;
}

std::optional<CommandOutput> PlantWords::prepare(FileSystem& files, const std::string& path, std::string_view command) {
  // Leaves before the read, so with the link off a calibration file that is missing or broken does
  // not stop the command here.
  if (!on()) return std::nullopt;
  std::optional<Calibration> calibration;
  try {
    calibration = read_chosen_calibration(files, path);
  } catch (const Error& e) {
    return CommandOutput{kStatusFailed, "", "pelm " + std::string(command) + ": " + printable(e.message()) + "\n"};
  }
  // The pointer is to a local calibration. That holds because the other prepare copies the id and
  // the pad's name and keeps no pointer.
  return prepare(calibration ? &*calibration : nullptr, command);
}

plant::PlantLinkOptions PlantWords::link_options(const std::string& station, const std::string& reference,
                                                 const std::string& history) const {
  // with_login works on a copy, so the login goes into the returned options and the address field
  // stays without it. Before prepare, device would still be "pad" and calibration_id empty.
  return {.broker = with_login(address),
          .group = group,
          .station = station,
          .device = device,
          .history = history,
          .facts = {PELM_VERSION, reference, calibration_id}};
}

std::unique_ptr<plant::PlantLink> PlantWords::frames_link(const std::string& station) const {
  if (!on()) return nullptr;
  // The two empty texts stand for no reference and no history.
  return std::make_unique<plant::PlantLink>(link_options(station, "", ""));
}

BrokerAddress with_login(BrokerAddress address) {
  // Both fields are overwritten whatever the argument held; an unset variable leaves an empty one.
  address.user = from_environment("PELM_MQTT_USER");
  address.password = from_environment("PELM_MQTT_PASSWORD");
  return address;
}

}  // namespace pelm
