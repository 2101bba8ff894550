// Runs the openssl command line to make publisher certificates and signatures.
#include "platform/testing/test_publishers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/testing/temp_machine.h"
#include "platform/trust/file_trust.h"

namespace plat {
namespace testing {
namespace {

void Run(const std::string& command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  if (std::system(quiet.c_str()) != 0) {
    std::fprintf(stderr, "test publishers: command failed: %s\n", command.c_str());
    std::abort();
  }
}

void MakePublisher(const std::string& base, const std::string& name) {
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + " -keyout " + base +
      ".key -out " + base + ".pem -addext keyUsage=critical,digitalSignature" +
      " -addext extendedKeyUsage=codeSigning");
}

}  // namespace

TestPublishers::TestPublishers() : m_folder(MakeTempFolder("vexa-publishers")) {
  MakePublisher(m_folder + "/trusted", "vexa-test-publisher");
  MakePublisher(m_folder + "/untrusted", "vexa-rogue-publisher");
  m_trusted_cert = m_folder + "/trusted.pem";
  m_trusted_key = m_folder + "/trusted.key";
  m_untrusted_cert = m_folder + "/untrusted.pem";
  m_untrusted_key = m_folder + "/untrusted.key";
}

TestPublishers::~TestPublishers() { RemoveTree(m_folder); }

std::string TestPublishers::TrustSetting() const {
  std::string windows = "Z:" + m_trusted_cert;
  for (char& c : windows) {
    c = c == '/' ? '\\' : c;
  }
  return "[trust]\npublishers=" + windows + "\n";
}

void TestPublishers::Sign(const std::string& path, const std::string& cert,
                          const std::string& key) {
  const std::string signature = path + ".sig";
  Run("openssl cms -sign -binary -outform DER -md sha256 -in " + path + " -signer " + cert +
      " -inkey " + key + " -out " + signature);
  std::ifstream in(signature, std::ios::binary);
  const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(signature.c_str());
  std::string trailer(kSignatureMagic, sizeof(kSignatureMagic));
  for (int i = 0; i < 8; ++i) {
    trailer.push_back(static_cast<char>((static_cast<std::uint64_t>(der.size()) >> (8 * i)) & 0xFF));
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << der << trailer;
}

}  // namespace testing
}  // namespace plat
