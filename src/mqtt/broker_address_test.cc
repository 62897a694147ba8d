#include "mqtt/broker_address.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace pelm {
namespace {

TEST(BrokerAddress, ReadsTheBrokersUrl) {
  const struct {
    const char* url;
    bool tls;
    const char* host;
    int port;
    const char* shown;
  } cases[] = {
      {"mqtt://127.0.0.1:18830", false, "127.0.0.1", 18830, "mqtt://127.0.0.1:18830"},
      {"mqtt://broker.plant", false, "broker.plant", 1883, "mqtt://broker.plant:1883"},
      {"mqtts://broker.plant/", true, "broker.plant", 8883, "mqtts://broker.plant:8883"},
      {"mqtts://[::1]:8884", true, "::1", 8884, "mqtts://[::1]:8884"},
  };
  for (const auto& c : cases) {
    const BrokerAddress a = parse_broker_url(c.url);
    EXPECT_EQ(a.tls, c.tls) << c.url;
    EXPECT_EQ(a.host, c.host) << c.url;
    EXPECT_EQ(a.port, c.port) << c.url;
    EXPECT_EQ(broker_url(a), c.shown);
  }
}

TEST(BrokerAddress, RefusesWhatIsNoBrokerUrlAndNeverRepeatsAPassword) {
  for (const char* url : {"tcp://host:1883", "mqtt://", "mqtt://host:0", "mqtt://host:65536", "mqtt://host:12x",
                          "mqtt://ho st", "mqtt://[::1", "mqtt://::1:1883", "mqtt://host:1883/x"}) {
    EXPECT_THROW(parse_broker_url(url), Error) << url;
  }
  try {
    parse_broker_url("mqtt://station:s3cret@host:1883");
    ADD_FAILURE() << "a URL with a password was taken";
  } catch (const Error& error) {
    EXPECT_EQ(error.message().find("s3cret"), std::string::npos) << error.message();
    EXPECT_NE(error.message().find("configuration file or the environment"), std::string::npos) << error.message();
  }
}

}  // namespace
}  // namespace pelm
