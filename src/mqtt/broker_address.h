#pragma once

#include <string>
#include <string_view>

namespace pelm {

// Where the broker is and how to prove who we are to it.
struct BrokerAddress {
  bool tls = false;        // mqtts://
  std::string host;
  int port = 1883;
  std::string ca_file;     // the authority that signed the broker's certificate
  std::string cert_file;   // this client's certificate and key, where the broker asks for one
  std::string key_file;
  std::string user;        // from the configuration file or the environment, never the command line
  std::string password;
  bool operator==(const BrokerAddress&) const = default;
};

// mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883); a host in
// brackets may be an IPv6 address. Throws an Error (illegal function call)
// for anything else, and for a URL that carries a user or password: those
// never travel on a command line.
BrokerAddress parse_broker_url(std::string_view url);

// The URL again, for messages and logs: no user, no password.
std::string broker_url(const BrokerAddress& address);

}  // namespace pelm
