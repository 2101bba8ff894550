// Test support: runs the OpenSSL command line in a temporary folder, so that keys and
// signatures made by another implementation check ours. Test-only code; it runs host programs
// and reads host files directly.
#pragma once

#include <string>

namespace vexa {
namespace testing {

class OpenSslCli {
 public:
  OpenSslCli();  // a new empty temporary folder
  ~OpenSslCli();  // deletes it
  OpenSslCli(const OpenSslCli&) = delete;
  OpenSslCli& operator=(const OpenSslCli&) = delete;

  std::string Path(const std::string& name) const;
  // Runs "openssl <args>" inside the folder, its output thrown away; returns the exit status
  // (0 on success).
  int Run(const std::string& args) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

  // Generates an RSA key with `openssl genrsa` and writes <name>.pem, <name>.der (PKCS #1
  // RSAPrivateKey), <name>.pub.der (PKCS #1 RSAPublicKey) and <name>.pub.pem (the public key as
  // SubjectPublicKeyInfo for `openssl dgst -verify`). False when a command fails.
  bool MakeRsaKey(const std::string& name, int bits) const;

 private:
  std::string m_folder;
};

// Keys made once per test program: "a" and "b" (1024 bits), "small" (512 bits).
const OpenSslCli& SharedRsaKeys();

}  // namespace testing
}  // namespace vexa
