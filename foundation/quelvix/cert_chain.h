// CertChain: an ordered set of certificates in which each certificate is linked to its issuer
// inside the set as it is added, self-issued roots are marked, and issuers that are not CA
// certificates can be refused. The personal security environment keeps its trust anchors and
// the chains it installed in two of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/chain_mutex.h"
#include "foundation/quelvix/dn_object.h"

namespace vexa {

// One certificate of a chain with its place in it.
class CertChainEntry {
 public:
  // Status values.
  static constexpr std::uint8_t kStatusNone = 0;
  static constexpr std::uint8_t kStatusIssuer = 1;  // issuer of another entry
  static constexpr std::uint8_t kStatusRoot = 255;  // self-issued root
  // Kind of the end-entity certificate the personal security environment installed.
  static constexpr std::uint8_t kKindEndEntity = 16;
  static constexpr std::int32_t kNoIssuer = -1;

  // Loads the certificate from der (CertObject::Load; a failure leaves it empty); issuer index
  // kNoIssuer, valid flag, status and kind 0.
  explicit CertChainEntry(const std::string& der);
  // Copies the certificate and every field.
  CertChainEntry(const CertChainEntry& other);
  CertChainEntry& operator=(const CertChainEntry&) = delete;

  // The valid flag is set and the certificate is loaded.
  bool IsValid() const { return m_valid != 0 && m_cert.IsLoaded(); }
  bool HasCert() const { return m_cert.IsLoaded(); }
  void SetValid(bool valid) { m_valid = valid ? 1 : 0; }
  // Status 1, unless the entry is a root (a root stays a root).
  void MarkIssuer();
  void MarkRoot() { m_status = kStatusRoot; }

  // The raw fields, as a chain file stores them.
  std::uint8_t GetValidFlag() const { return m_valid; }
  void SetValidFlag(std::uint8_t valid) { m_valid = valid; }
  std::uint8_t GetStatus() const { return m_status; }
  void SetStatus(std::uint8_t status) { m_status = status; }
  std::uint8_t GetKind() const { return m_kind; }
  void SetKind(std::uint8_t kind) { m_kind = kind; }
  // The position of the issuer in the same chain, the entry's own position for a root, or
  // kNoIssuer.
  std::int32_t GetIssuerIndex() const { return m_issuer_index; }
  void SetIssuerIndex(std::int32_t index) { m_issuer_index = index; }

  CertObject& Cert() { return m_cert; }
  const CertObject& Cert() const { return m_cert; }

 private:
  std::uint8_t m_valid = 0;
  std::uint8_t m_status = kStatusNone;
  std::uint8_t m_kind = 0;
  std::int32_t m_issuer_index = kNoIssuer;
  CertObject m_cert;
};

// An ordered set of owned entries. Add, AddCert, AddFirst and Clear hold the chain's mutex for
// their whole run (a thread holding it may take it again). Reads (GetCount, GetAt,
// FindBySubject) take no lock: a caller that adds on one thread and reads on another orders the
// two itself. Errors raise CAppException with the texts given below and those of ChainMutex.
class CertChain {
 public:
  // Chain types: 1 for every chain the toolkit builds; 2 marks a one-entry chain that the
  // personal security environment accepts without installing it.
  static constexpr int kTypeDefault = 1;
  static constexpr int kTypeAcceptedAlone = 2;

  // An empty chain of type 1. requireCA 1: a certificate that would become the issuer of another
  // entry, or that is self-issued, is refused unless its basic constraints leave it a CA
  // (CertObject::IsCA not 0). Raises "mutex internal error" when the lock cannot be allocated.
  explicit CertChain(int requireCA);
  ~CertChain();
  CertChain(const CertChain&) = delete;
  CertChain& operator=(const CertChain&) = delete;

  // Deletes every entry.
  void Clear();
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // The entry at index, owned by the chain, or null when its certificate is not loaded. Raises
  // "invalid index of certchain" for an index outside 0 to count - 1.
  CertChainEntry* GetAt(int index);
  // The position of the first valid entry whose certificate's subject equals subject
  // (DNObject::Equals), or -1.
  int FindBySubject(const DNObject& subject) const;

  // Appends a copy of entry as it is (no linking); returns the new count.
  int Add(const CertChainEntry& entry);
  // Appends the first certificate of der, valid, and links it with the entries already held:
  // issuer and subject names equal and the signature verifying (CertObject::IsSignedBy), in
  // both directions; a self-issued certificate becomes a root. Returns the new count, 0 when a
  // byte-identical certificate is already held, -1 when der does not start with a certificate.
  // Raises "Error CA cert: basicConstraint is not true" when the require-CA flag refuses the
  // new certificate or an issuer found for it; the chain is then as it was before the call.
  int AddCert(const std::string& der);
  // As AddCert, but the certificate goes to position 0 and every stored issuer index that is
  // not negative moves up by one.
  int AddFirst(const std::string& der);
  // der is certificates one after another; each is added with AddCert, the next one starting
  // where the previous one's encoding ended, until the end of der or the first one that does
  // not decode. Returns the result of the last AddCert: -1 for an empty der, and -1 when the
  // walk ended at bytes that are not a certificate (those before them stay added).
  int AddCertsFromDer(const std::string& der);
  // Clear, then AddCertsFromDer.
  int SetFromDer(const std::string& der);

  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }
  int GetRequireCA() const { return m_require_ca; }

 private:
  enum class Placement { Append, First };
  struct AddResult {
    int result;            // as AddCert
    std::size_t consumed;  // bytes of der the certificate took; 0 when none decoded
  };

  AddResult AddLinked(const std::string& der, Placement placement);
  // Links the new entry at position index with the other valid entries.
  void Link(int index);
  void RequireCA(const CertChainEntry& entry) const;

  std::vector<std::unique_ptr<CertChainEntry>> m_entries;
  int m_type = kTypeDefault;
  int m_require_ca;
  ChainMutex m_lock;
};

}  // namespace vexa
