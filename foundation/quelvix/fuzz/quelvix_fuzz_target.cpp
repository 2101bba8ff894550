// The fuzz target of the toolkit's readers of outside data: one input is fed to the
// distinguished-name, certificate and PKCS #12 readers and every query over what they decoded.
// It has libFuzzer's entry point, so it also links with a coverage-guided engine; the plain
// driver beside it runs it over a corpus with deterministic mutations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/app_exception.h"
#include "foundation/quelvix/bank_extension_check.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/dn_object.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"

namespace {

// Keeps results alive so the queries are not optimised away.
volatile std::size_t g_sink = 0;

void Consume(const std::string& value) { g_sink = g_sink + value.size(); }

void FeedName(const std::string& input) {
  vexa::DNObject name;
  if (name.SetDer(input) < 0) {
    return;
  }
  for (const char* attribute : {"C", "O", "OU", "CN", "SN", "serialNumber", "emailAddress"}) {
    Consume(name.GetEntry(attribute));
    Consume(name.GetEntryType(attribute, -1));
    Consume(name.GetEntryType(attribute, 0));
  }
  std::string entry_name;
  std::string value;
  for (int index = -1; (index = name.EnumEntry(&entry_name, &value, index)) >= 0;) {
    Consume(value);
  }
  vexa::DNObject copy(name);
  g_sink = g_sink + (copy.Equals(name) ? 1 : 0);
}

void FeedCertificate(const std::string& input) {
  vexa::CertObject cert;
  if (cert.Load(input) < 0) {
    return;
  }
  const char* fields[] = {"version", "serialNumber", "serial", "subject", "issuer",
                          "bankExtension", "publicKey", "subjectKeyIdentifier", "EMail"};
  for (const char* field : fields) {
    Consume(cert.GetField(field, ""));
  }
  for (const char* sub : {"year", "month", "day", "hour", "min", "sec", "sloth", "slotm", ""}) {
    Consume(cert.GetField("beginDate", sub));
    Consume(cert.GetField("endDate", sub));
  }
  Consume(cert.GetField("subject", "CN"));
  Consume(cert.GetField("issuer", "SN"));
  Consume(cert.GetField("extensions", "policy"));
  const std::string bank = cert.GetField("bankExtension", "");
  g_sink = g_sink + static_cast<std::size_t>(
                        vexa::CheckBankExtension(bank.c_str(), "1234", "a", "bc", nullptr) + 10);
  g_sink = g_sink + static_cast<std::size_t>(cert.IsCA() + 1);
  g_sink = g_sink + (cert.IsSignedBy(&cert) ? 1 : 0);
}

void FeedContainer(const std::string& input) {
  try {
    vexa::Pkcs12Object container(input);
    for (const char* password : {"Secret1", ""}) {
      const plat::SecretBytes secret = plat::SecretFrom(password, std::string(password).size());
      vexa::CertObject cert;
      try {
        container.GetCert(&cert, "", secret, 0);
        container.GetCert(&cert, "default", secret, 0);
      } catch (const vexa::CAppException&) {
        // "cert too long!" is an answer like any other.
      }
      vexa::KeyObject key(vexa::KEY_ALG_RSA, vexa::KEY_PRIVATE, std::string());
      container.GetKey(&key, "", secret, 0);
    }
    Consume(container.Serialize());
  } catch (const vexa::CAppException&) {
    // Refused containers are expected.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  FeedName(input);
  FeedCertificate(input);
  FeedContainer(input);
  g_sink = g_sink + static_cast<std::size_t>(
                        vexa::CheckBankExtension(input.c_str(), "1234", "a", "bc", "A") + 10);
  return 0;
}
