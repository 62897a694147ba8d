#pragma once

#include <string>

namespace pelm::testing {

// A certificate authority of the test's own and the certificates it
// signed, made by openssl in `folder`: the broker's, for 127.0.0.1, and a
// station's. Elliptic-curve keys, valid for two days.
struct TlsFiles {
  std::string ca;  // the authority's certificate
  std::string server_cert, server_key;
  std::string client_cert, client_key;
};

// Raises std::runtime_error with openssl's words when it cannot make them.
TlsFiles make_tls_files(const std::string& folder);

}  // namespace pelm::testing
