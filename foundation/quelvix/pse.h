// PSE: the identity library's personal security environment. It holds the current user's
// certificate and private key, keeps the key encrypted in memory, signs with it, and offers the
// certificate checks (trust anchors, subject-name filter, private value, accepted policies). It
// can also install certificate chains that servers offer into a chain file and remember those
// servers in the registry's servers list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/quelvix/cert_chain.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/dn_object.h"
#include "foundation/quelvix/trust_anchor_file.h"
#include "foundation/server_list.h"
#include "foundation/store/record_file.h"
#include "platform/base/cstring.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

// The 15-byte DER of the name filter: the single attribute countryName = "CN" (PrintableString).
extern const char kPseNameFilterDer[15];

// Failures raise CAppException: "PSE RecordFile new fail", "loading invalidate cert", "error load
// certchain file", and those of SignData, CertChain and the chain file pass through.
// VerifyCertDer is the only operation that catches. No lock of its own: used by one thread at a
// time (the chains lock themselves). The key-derivation labels and the cipher IV come from the
// machine's settings (toolkit_settings.h) at each use.
class PSE {
 public:
  // Builds the environment. With a chain-file path (a Windows path): opens and reads the chain
  // file into the installed chains, resets it when it held no entry, and loads the registry's
  // servers list (or deletes it when nothing is installed). A chain file that exists but cannot
  // be read is first kept as dated copies beside it, with a log line, because the reset writes
  // over it. With an empty path there is no chain file, and neither the file system nor the
  // registry is touched. Then loads the trust anchors (trust_anchor_file.h) and the name
  // filter. Raises "PSE RecordFile new fail" when the record file cannot be made (a path of
  // RecordFile::kMaxPathChars characters or more included) and "error load certchain file" for
  // a damaged record.
  explicit PSE(std::string chainFile);
  // Writes the installed chains back when the expiry date marks any of them expired; wipes the
  // key material.
  virtual ~PSE();
  PSE(const PSE&) = delete;
  PSE& operator=(const PSE&) = delete;

  // True when cert holds a decoded certificate. When trust anchors are configured, cert must
  // also be one of them or be signed by one, and be within its validity at the machine clock's
  // UTC time; when the configured anchor file cannot be read, nothing is accepted.
  virtual bool VerifyCert(CertObject* cert);
  // VerifyCert on a certificate built from der; false when building it raises.
  virtual bool VerifyCertDer(const std::string& der);
  // The SHA-1 RSA signature (PKCS #1 v1.5) of data under the installed private key; "" when no
  // usable key is installed (none yet, or the user key or seed no longer unwraps it). Callers
  // must treat "" as a failure. Exceptions of SignData pass through.
  virtual std::string Sign(const std::string& data);
  // Walks the name filter's attributes (each name once, the first time it appears): the
  // certificate subject's first value of that attribute must be non-empty and contain the
  // filter's value up to its first "*". False for a null cert.
  virtual bool CheckSubjectFilter(CertObject* cert);
  // True when the certificate's private value is a record of kind "B" (CheckBankExtension with
  // kind "B" gives 0). False for a null cert.
  virtual bool CheckCertBankExtension(CertObject* cert);
  // 1 when no policy is accepted, or when one of the certificate's policy identifiers equals an
  // accepted one byte for byte; else 0 (a null cert included, when policies are accepted).
  virtual int CheckExtensions(CertObject* cert);
  // Accepts a chain a server offered, entry 0 being the server's certificate, and answers
  // whether it did. A one-entry chain of type 2 is accepted as it is. Otherwise the chain is
  // refused when the expiry date (if set) marks one of its entries expired; a server already
  // installed is accepted only with a byte-identical certificate; a new one needs issuer links
  // from entry 0 to a root that is one of the trust anchors, and must pass
  // CheckCertBankExtension and CheckSubjectFilter, and is then installed (an end-entity
  // certificate only) and written to the chain file. An accepted server whose name is longer
  // than one character is remembered with the chain's byte sums, in the registry and in
  // Servers(). An empty or null chain is refused. The steps are listed in pse.cpp.
  virtual bool InstallChain(CertChain* chain, const plat::CString& serverName);

  // Deletes the registry's servers list, forgets the remembered servers, clears the installed
  // chains and, with a chain file, empties it on disk.
  void Reset();

  // Installs the user's certificate and private key. storedKey is the RSAPrivateKey DER
  // encrypted (DES, 8-bit OFB) under the key-protection key derived from m_strUserKey and
  // m_strSeed; it is kept only re-encrypted under the memory-protection key. Raises "loading
  // invalidate cert" when certDer holds no certificate; the certificate and key held before
  // then stay as they were, together.
  void SetUserCertAndKey(const std::string& certDer, const std::string& storedKey);
  // Drops the user key, the installed private key and the user certificate (logout).
  void ClearUser();

  // The installation's 36-byte seed, and the current user's 48-byte key; written by the
  // identity service.
  plat::SecretBytes m_strSeed;
  plat::SecretBytes m_strUserKey;

  const CertObject& GetUserCert() const { return m_user_cert; }
  // The private key as kept in memory: encrypted under the memory-protection key.
  const plat::SecretBytes& GetWrappedKey() const { return m_wrapped_key; }
  // YYYYMMDD; the chain expiry runs only when it holds exactly eight characters. Empty unless
  // set.
  void SetExpiryDate(const std::string& date) { m_expiry_date = date; }
  // Policy identifiers accepted by CheckExtensions, each the DER of an object identifier (tag,
  // length, content). Empty unless filled.
  std::vector<std::string>& AcceptedPolicies() { return m_accepted_policies; }
  // The name filter; the built-in one unless replaced.
  DNObject& NameFilter() { return m_name_filter; }
  CertChain& InstalledChains() { return m_installed; }
  CertChain& TrustAnchors() { return m_anchors; }
  TrustAnchorState GetTrustAnchorState() const { return m_anchor_state; }
  const ServerMap& Servers() const { return m_servers; }
  // The chain file; null without one.
  RecordFile* ChainFile() { return m_chain_file.get(); }

 private:
  void OpenChainFile(const std::string& path);
  void KeepUnreadableChainFile(const std::string& path);
  // Installs an accepted chain: see pse.cpp.
  void Install(CertChain* chain);
  bool WithinValidity(CertObject* cert);

  CertObject m_user_cert;
  plat::SecretBytes m_wrapped_key;
  std::string m_expiry_date;
  CertChain m_installed{0};
  ServerMap m_servers;
  CertChain m_anchors{0};
  TrustAnchorState m_anchor_state = TrustAnchorState::NotConfigured;
  std::vector<std::string> m_accepted_policies;
  DNObject m_name_filter;
  std::unique_ptr<RecordFile> m_chain_file;
};

}  // namespace vexa
