/*
 * Puts the plant's commands behind the Command interface: one stores what the stations publish,
 * the other prints what has been stored. In both, bind ties the options to fields, check refuses
 * bad values with UsageError, and run opens the database that --db names. Since run relies on what
 * check left in the fields, the order is bind, check, run. Neither command holds the other's
 * state; what passes between them goes through the database.
 */
#include "commands/plant_commands.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "common/error.h"
#include "common/outside_text.h"
#include "commands/session.h"
#include "commands/plant_database.h"
#include "mqtt/broker_address.h"
#include "mqtt/mosquitto_client.h"
#include "plant/collector.h"
#include "plant/collector_run.h"
#include "sparkplug/topic.h"

namespace pelm {
namespace {

constexpr std::string_view kCollectDetails =
    "Subscribes to every message of the group on the plant's broker and keeps\n"
    "each station's inspections, with their raw frames, in the plant's\n"
    "database (PostgreSQL, or a SQLite file for a plant without a server,\n"
    "made on first use); a message delivered twice is stored once. Birth and\n"
    "death certificates keep the table of stations (pelm stations), and\n"
    "pelm history --db DB lists the inspections. Runs until Ctrl-C. The\n"
    "broker's user and password come from PELM_MQTT_USER and\n"
    "PELM_MQTT_PASSWORD, the database's password from PGPASSWORD or the\n"
    "password file; none of them on the command line.";

constexpr std::string_view kStationsDetails =
    "Lists every station the collector has heard of: whether it is online,\n"
    "whether its pad is, when it was last seen, its software and the\n"
    "reference and calibration it was born with.";

// Whole seconds only: the division drops the milliseconds, so 1500 gives 1970-01-01T00:00:01Z.
// gmtime_r fills the local tm instead of a buffer shared between threads, and a four-digit year
// takes 21 of the 32 bytes, end mark included.
std::string utc_text(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// An unset variable and an empty one both come back as an empty string. The null has to be caught
// here, as a std::string must not be built from it.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Taken from the system clock, not a steady one, because the figure has to count from the epoch to
// be read as a date.
std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class CollectCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    options.value("--mqtt", url_, "URL", "the plant's broker: mqtt://HOST:PORT or mqtts://HOST:PORT", "a broker URL");
    bind_plant_db(options, db_);
    options.value("--group", group_, "GROUP", "the Sparkplug group of the stations (default: pelm)", "a group id");
    options.value("--mqtt-ca", ca_, "FILE", "the authority that signed the broker's certificate (mqtts)", "a file");
    options.value("--mqtt-cert", cert_, "FILE", "this client's certificate, where the broker asks for one", "a file");
    options.value("--mqtt-key", key_, "FILE", "the key of that certificate", "a file");
  }

  void check(const OptionBinder&) override {
    if (url_.empty()) throw UsageError("collect needs --mqtt URL, the plant's broker");
    try {
      // The parsed address replaces address_ as a whole, so the certificate files are put in after
      // it; set before, they would be overwritten.
      address_ = parse_broker_url(url_);
    } catch (const Error& error) {
      throw UsageError("--mqtt: " + error.message());
    }
    check_plant_db(db_);
    if (!sparkplug::valid_id(group_)) throw UsageError("--group needs a name without /, + or #");
    address_.ca_file = ca_;
    address_.cert_file = cert_;
    address_.key_file = key_;
  }

  CommandNeeds needs() const override { return {}; }

  int run(Session& session) override {
    // The login has to be in address_ before the client is built from it. It is read at run time,
    // so check never sees it.
    address_.user = env("PELM_MQTT_USER");
    address_.password = env("PELM_MQTT_PASSWORD");
    const auto say = [&session](std::string_view line) { session.say("pelm collect: " + std::string(line)); };
    // Opened before the client is made, so a database that cannot be opened ends the command
    // before the broker comes into play.
    const std::unique_ptr<plant::PlantDatabase> store = open_plant_database(db_);
    MosquittoClient client(address_);
    // The collector is given *store, so the order of these locals matters: they are destroyed in
    // reverse, which keeps the database alive until the collector is gone. wall_ms goes in as a
    // function, not as a time already taken.
    plant::Collector collector(group_, *store, session.log, wall_ms);
    plant::run_collector(client, collector, session.end_fd, broker_url(address_), say);
    // Picks the noun by the count: 1 gives "1 inspection", while 0 and 2 take the plural.
    const auto counted = [](std::size_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    say(counted(collector.stored(), "inspection", "inspections") + " stored, " +
        counted(collector.skipped(), "message", "messages") + " skipped");
    return kStatusDone;
  }

 private:
  // The group stays pelm unless the binder writes another value into it.
  std::string url_, db_, group_ = "pelm", ca_, cert_, key_;
  BrokerAddress address_;
};

class StationsCommand final : public Command {
 public:
  void bind(OptionBinder& options) override {
    bind_plant_db(options, db_);
  }
  void check(const OptionBinder&) override { check_plant_db(db_); }
  CommandNeeds needs() const override { return {}; }

  int run(Session& session) override {
    const std::unique_ptr<plant::PlantDatabase> store = open_plant_database(db_);
    // The heading goes out even when there are no stations, and its eight columns must keep the
    // order of the fields joined below.
    session.out += "GROUP\tSTATION\tSTATE\tPAD\tLAST SEEN\tSOFTWARE\tREFERENCE\tCALIBRATION\n";
    for (const plant::StationRow& row : store->stations()) {
      // Tabs and newlines divide this table, so the text that came from stations passes through
      // escape_controls before it is joined.
      session.out += escape_controls(row.group) + "\t" + escape_controls(row.station) + "\t" +
                     (row.online ? "online" : "offline") + "\t" + (row.pad_online ? "up" : "down") + "\t" +
                     utc_text(row.last_seen_utc_ms) + "\t" + escape_controls(row.software_version) + "\t" +
                     escape_controls(row.reference) + "\t" + escape_controls(row.calibration) + "\n";
    }
    return kStatusDone;
  }

 private:
  std::string db_;
};

}  // namespace

// Each make builds a fresh command and returns it as the base type. The texts in the rows are
// constants that live as long as the program, so rows can be copied freely.
std::vector<CommandRow> plant_command_rows() {
  return {
      CommandRow{.name = "collect",
                 .arguments = "--mqtt URL --db DB",
                 .summary = "keep every station's inspections in the plant's database",
                 .details = kCollectDetails,
                 .make = [] { return std::unique_ptr<Command>(std::make_unique<CollectCommand>()); }},
      CommandRow{.name = "stations",
                 .arguments = "--db DB",
                 .summary = "list the plant's stations and when each was last seen",
                 .details = kStationsDetails,
                 .make = [] { return std::unique_ptr<Command>(std::make_unique<StationsCommand>()); }},
  };
}

}  // namespace pelm
