/*
 * Runs the openssl command step by step to make a test authority and two certificates signed by
 * it. The authority comes first, because signed_pair reads its certificate and key from the same
 * folder. A step that fails raises an exception, so paths are returned only after every step has
 * succeeded.
 */
#include "support/tls_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/server_process.h"

namespace pelm::testing {
namespace {

void openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  std::string output;
  // After the insertion at(1) is the subcommand, such as "req", which names the failed step.
  if (run_to_end(args, &output) != 0) throw std::runtime_error("openssl " + args.at(1) + " failed: " + output);
}

// A key and a certificate for `subject`, signed by the authority, for the
// names in `alt_names` (as openssl's subjectAltName writes them).
void signed_pair(const std::string& dir, const std::string& name, const std::string& subject,
                 const std::string& alt_names) {
  const std::string base = dir + "/" + name;
  // -nodes leaves the key without a passphrase, so a program can load it with nobody to ask.
  openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", base + ".key",
           "-out", base + ".csr", "-subj", subject});
  // The temporary stream is closed at the end of this statement, before x509 reads the names from
  // the file.
  std::ofstream(base + ".ext") << "subjectAltName=" << alt_names << "\n";
  openssl({"x509", "-req", "-in", base + ".csr", "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key", "-CAcreateserial",
           "-out", base + ".pem", "-days", "2", "-extfile", base + ".ext"});
}

}  // namespace

TlsFiles make_tls_files(const std::string& folder) {
  std::filesystem::create_directories(folder);
  openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
           folder + "/ca.key", "-out", folder + "/ca.pem", "-days", "2", "-subj", "/CN=pelm test authority"});
  // The address is given as an IP entry, since TLS clients match an address against those and not
  // against DNS names.
  signed_pair(folder, "server", "/CN=127.0.0.1", "IP:127.0.0.1");
  signed_pair(folder, "client", "/CN=line-9", "DNS:line-9");
  return {folder + "/ca.pem", folder + "/server.pem", folder + "/server.key", folder + "/client.pem",
          folder + "/client.key"};
}

}  // namespace pelm::testing
