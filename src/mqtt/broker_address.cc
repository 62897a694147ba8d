#include "mqtt/broker_address.h"

#include "common/error.h"

namespace pelm {
namespace {

[[noreturn]] void refuse(std::string_view url, std::string_view reason) {
  ErrorDetail detail;
  detail.what = "cannot use broker URL";
  // A login in the URL is never shown: only what follows it.
  const auto scheme_end = url.find("://");
  const auto at = url.find('@');
  detail.subject = at == std::string_view::npos || scheme_end == std::string_view::npos
                       ? std::string(url)
                       : std::string(url.substr(0, scheme_end + 3)) + std::string(url.substr(at + 1));
  detail.reason = std::string(reason);
  detail.advice = "Give mqtt://HOST:PORT or mqtts://HOST:PORT";
  throw Error(kIllegalFunctionCall, detail);
}

int port_of(std::string_view url, std::string_view digits) {
  if (digits.empty() || digits.size() > 5) refuse(url, "the port is not a number from 1 to 65535");
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') refuse(url, "the port is not a number from 1 to 65535");
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) refuse(url, "the port is not a number from 1 to 65535");
  return port;
}

bool valid_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ':';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

BrokerAddress parse_broker_url(std::string_view url) {
  BrokerAddress address;
  std::string_view rest = url;
  if (rest.starts_with("mqtt://")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("mqtts://")) {
    rest.remove_prefix(8);
    address.tls = true;
    address.port = 8883;
  } else {
    refuse(url, "it does not begin with mqtt:// or mqtts://");
  }
  if (rest.find('@') != std::string_view::npos) {
    refuse(url, "a user or password does not belong in the URL; give them in the configuration file or the environment");
  }
  if (rest.ends_with("/")) rest.remove_suffix(1);
  std::string_view host = rest;
  if (rest.starts_with("[")) {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) refuse(url, "the host's bracket is not closed");
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && !after.starts_with(":")) refuse(url, "something follows the host");
    if (!after.empty()) address.port = port_of(url, after.substr(1));
  } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    address.port = port_of(url, rest.substr(colon + 1));
  }
  if (!valid_host(host) || (host.find(':') != std::string_view::npos && !rest.starts_with("["))) {
    refuse(url, "the host is not a name or an address");
  }
  address.host = std::string(host);
  return address;
}

std::string broker_url(const BrokerAddress& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return std::string(address.tls ? "mqtts://" : "mqtt://") + (v6 ? "[" : "") + address.host + (v6 ? "]" : "") + ":" +
         std::to_string(address.port);
}

}  // namespace pelm
