// The personal security environment's certificate checks: acceptance against the trust anchors,
// the subject-name filter, the private value and the accepted policies.
#include "foundation/quelvix/pse.h"

#include <algorithm>
#include <ctime>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "foundation/quelvix/bank_extension_check.h"
#include "platform/machine/machine.h"

namespace vexa {

bool PSE::VerifyCert(CertObject* cert) {
  if (cert == nullptr || !cert->Verify("", "", "")) {
    return false;
  }
  switch (m_anchor_state) {
    case TrustAnchorState::NotConfigured:
      // Until the machine names the CA that issues its users' certificates, any certificate is
      // taken, as installations without that setting always did.
      return true;
    case TrustAnchorState::Unreadable:
      return false;
    case TrustAnchorState::Loaded:
      break;
  }
  if (!WithinValidity(cert)) {
    return false;
  }
  for (int i = 0; i < m_anchors.GetCount(); ++i) {
    CertChainEntry* anchor = m_anchors.GetAt(i);
    if (anchor != nullptr && (anchor->Cert().Compare(*cert) || cert->IsSignedBy(&anchor->Cert()))) {
      return true;
    }
  }
  return false;
}

bool PSE::WithinValidity(CertObject* cert) {
  std::time_t now =
      static_cast<std::time_t>(plat::CurrentMachine().clock().UtcNowMicros() / 1000000);
  X509* x509 = cert->GetX509();
  ERR_set_mark();
  // X509_cmp_time: -1 when the time is at or before now, 1 after it, 0 when it cannot be read.
  const bool valid = X509_cmp_time(X509_get0_notBefore(x509), &now) < 0 &&
                     X509_cmp_time(X509_get0_notAfter(x509), &now) > 0;
  ERR_pop_to_mark();
  return valid;
}

bool PSE::VerifyCertDer(const std::string& der) {
  try {
    CertObject cert(der);
    return VerifyCert(&cert);
  } catch (...) {
    return false;
  }
}

bool PSE::CheckSubjectFilter(CertObject* cert) {
  if (cert == nullptr) {
    return false;
  }
  std::vector<std::string> seen;
  std::string name;
  std::string value;
  for (int index = m_name_filter.EnumEntry(&name, &value, -1); index >= 0;
       index = m_name_filter.EnumEntry(&name, &value, index)) {
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      continue;
    }
    seen.push_back(name);
    const std::string subject_value = cert->Subject().GetEntry(name);
    const std::string wanted = value.substr(0, value.find('*'));
    if (subject_value.empty() || subject_value.find(wanted) == std::string::npos) {
      return false;
    }
  }
  return true;
}

bool PSE::CheckCertBankExtension(CertObject* cert) {
  if (cert == nullptr) {
    return false;
  }
  const std::string value = cert->GetField("bankExtension", "");
  return CheckBankExtension(value.c_str(), nullptr, nullptr, nullptr, "B") == 0;
}

int PSE::CheckExtensions(CertObject* cert) {
  if (m_accepted_policies.empty()) {
    return 1;
  }
  if (cert == nullptr) {
    return 0;
  }
  const std::string policies = cert->GetField("extensions", "policy");
  std::size_t at = 0;
  ERR_set_mark();
  int result = 0;
  while (policies.size() - at >= 2) {
    const auto* start = reinterpret_cast<const unsigned char*>(policies.data()) + at;
    const unsigned char* next = start;
    ASN1_OBJECT* identifier =
        d2i_ASN1_OBJECT(nullptr, &next, static_cast<long>(policies.size() - at));
    if (identifier == nullptr) {
      break;
    }
    ASN1_OBJECT_free(identifier);
    const std::string encoding = policies.substr(at, static_cast<std::size_t>(next - start));
    if (std::find(m_accepted_policies.begin(), m_accepted_policies.end(), encoding) !=
        m_accepted_policies.end()) {
      result = 1;
      break;
    }
    at += encoding.size();
  }
  ERR_pop_to_mark();
  return result;
}

}  // namespace vexa
