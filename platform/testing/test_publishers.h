// Publishers for signed-file tests, made at test time with the openssl command line: a trusted
// publisher (the machine setting names its certificate) and one nobody trusts. Files are signed
// with "openssl cms -sign", so the trust check is tested against another implementation's
// signatures, not only our signing tool's.
#pragma once

#include <string>

namespace plat {
namespace testing {

class TestPublishers {
 public:
  // Makes the files in a new temporary folder; aborts the test program when openssl fails.
  TestPublishers();
  ~TestPublishers();
  TestPublishers(const TestPublishers&) = delete;
  TestPublishers& operator=(const TestPublishers&) = delete;

  const std::string& trusted_cert() const { return m_trusted_cert; }
  const std::string& trusted_key() const { return m_trusted_key; }
  const std::string& untrusted_cert() const { return m_untrusted_cert; }
  const std::string& untrusted_key() const { return m_untrusted_key; }

  // machine.ini lines that make the machine trust the trusted publisher (through drive Z:).
  std::string TrustSetting() const;

  // Appends a signature made by openssl cms with cert and key, and the trailer, to the host
  // file at path.
  static void Sign(const std::string& path, const std::string& cert, const std::string& key);
  void SignTrusted(const std::string& path) const { Sign(path, m_trusted_cert, m_trusted_key); }

 private:
  std::string m_folder;
  std::string m_trusted_cert;
  std::string m_trusted_key;
  std::string m_untrusted_cert;
  std::string m_untrusted_key;
};

}  // namespace testing
}  // namespace plat
