// Certificates for TLS test servers, made at test time with the openssl command line: a test
// CA, a server certificate it signs for 127.0.0.1 and localhost, and a second CA that nothing
// trusts, so a test can present a certificate that must fail verification.
#pragma once

#include <string>

namespace plat {
namespace testing {

class TestCertificates {
 public:
  // Makes the files in a new temporary folder; aborts the test program when openssl fails.
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // Host paths of PEM files.
  const std::string& ca_file() const { return m_ca_file; }            // the trusted test CA
  const std::string& server_cert() const { return m_server_cert; }    // signed by the test CA
  const std::string& server_key() const { return m_server_key; }
  const std::string& rogue_cert() const { return m_rogue_cert; }      // signed by an unknown CA
  const std::string& rogue_key() const { return m_rogue_key; }

 private:
  std::string m_folder;
  std::string m_ca_file;
  std::string m_server_cert;
  std::string m_server_key;
  std::string m_rogue_cert;
  std::string m_rogue_key;
};

}  // namespace testing
}  // namespace plat
