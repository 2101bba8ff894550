// Runs the openssl command line to make a CA and the server certificates it signs.
#include "platform/testing/test_certificates.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/testing/temp_machine.h"

namespace plat {
namespace testing {
namespace {

void Run(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  if (std::system(quiet.c_str()) != 0) {
    std::fprintf(stderr, "test certificates: command failed: %s\n", command.c_str());
    std::abort();
  }
}

// A CA in folder/name-ca.*, and a server certificate for 127.0.0.1 signed by it.
void MakeChain(const std::string& folder, const std::string& name) {
  std::string ca = folder + "/" + name + "-ca";
  std::string server = folder + "/" + name + "-server";
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + "-test-ca -keyout " +
      ca + ".key -out " + ca + ".pem -addext basicConstraints=critical,CA:TRUE");
  std::ofstream(server + ".ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                    "basicConstraints=CA:FALSE\n"
                                    "extendedKeyUsage=serverAuth\n";
  Run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + server + ".key -out " +
      server + ".csr");
  Run("openssl x509 -req -in " + server + ".csr -CA " + ca + ".pem -CAkey " + ca +
      ".key -CAcreateserial -days 2 -out " + server + ".pem -extfile " + server + ".ext");
}

}  // namespace

TestCertificates::TestCertificates() : m_folder(MakeTempFolder("vexa-certs")) {
  MakeChain(m_folder, "trusted");
  MakeChain(m_folder, "rogue");
  m_ca_file = m_folder + "/trusted-ca.pem";
  m_server_cert = m_folder + "/trusted-server.pem";
  m_server_key = m_folder + "/trusted-server.key";
  m_rogue_cert = m_folder + "/rogue-server.pem";
  m_rogue_key = m_folder + "/rogue-server.key";
}

TestCertificates::~TestCertificates() { RemoveTree(m_folder); }

}  // namespace testing
}  // namespace plat
