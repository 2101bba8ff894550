#include "foundation/quelvix/cert_chain.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "foundation/app_exception.h"

namespace vexa {

CertChainEntry::CertChainEntry(const std::string& der) { m_cert.Load(der); }

CertChainEntry::CertChainEntry(const CertChainEntry& other)
    : m_valid(other.m_valid),
      m_status(other.m_status),
      m_kind(other.m_kind),
      m_issuer_index(other.m_issuer_index) {
  m_cert.CopyFrom(other.m_cert);
}

void CertChainEntry::MarkIssuer() {
  if (m_status != kStatusRoot) {
    m_status = kStatusIssuer;
  }
}

CertChain::CertChain(int requireCA) : m_require_ca(requireCA) {
  if (!m_lock.IsCreated()) {
    throw CAppException("mutex internal error");
  }
}

CertChain::~CertChain() {
  try {
    Clear();
  } catch (...) {
    // Only the lock can fail here, and a destructor has no one to tell; the entries are owned
    // by the vector and go with it.
  }
  m_lock.Close();
}

void CertChain::Clear() {
  ChainLock lock(m_lock);
  m_entries.clear();
}

CertChainEntry* CertChain::GetAt(int index) {
  if (index < 0 || index >= GetCount()) {
    throw CAppException("invalid index of certchain");
  }
  CertChainEntry* entry = m_entries[static_cast<std::size_t>(index)].get();
  return entry->HasCert() ? entry : nullptr;
}

int CertChain::FindBySubject(const DNObject& subject) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const CertChainEntry& entry = *m_entries[i];
    if (entry.IsValid() && entry.Cert().Subject().Equals(subject)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int CertChain::Add(const CertChainEntry& entry) {
  ChainLock lock(m_lock);
  m_entries.push_back(std::make_unique<CertChainEntry>(entry));
  return GetCount();
}

int CertChain::AddCert(const std::string& der) { return AddLinked(der, Placement::Append).result; }

int CertChain::AddFirst(const std::string& der) { return AddLinked(der, Placement::First).result; }

int CertChain::AddCertsFromDer(const std::string& der) {
  int result = -1;
  std::size_t offset = 0;
  while (offset < der.size()) {
    // A certificate is read from at most its first kMaxCertDerBytes bytes anyway.
    const AddResult added =
        AddLinked(der.substr(offset, CertObject::kMaxCertDerBytes), Placement::Append);
    result = added.result;
    if (result == -1) {
      break;
    }
    offset += added.consumed;
  }
  return result;
}

int CertChain::SetFromDer(const std::string& der) {
  Clear();
  return AddCertsFromDer(der);
}

CertChain::AddResult CertChain::AddLinked(const std::string& der, Placement placement) {
  ChainLock lock(m_lock);
  auto entry = std::make_unique<CertChainEntry>(der);
  if (!entry->HasCert()) {
    return {-1, 0};
  }
  const std::size_t consumed = entry->Cert().GetDer().size();
  for (const auto& held : m_entries) {
    if (held->Cert().Compare(entry->Cert())) {
      return {0, consumed};
    }
  }

  // What linking may change in the entries already held, so that a refused certificate leaves
  // the chain exactly as it was: a half-linked entry that stayed would answer "already held" to
  // every retry.
  std::vector<std::pair<std::int32_t, std::uint8_t>> saved;
  saved.reserve(m_entries.size());
  for (const auto& held : m_entries) {
    saved.emplace_back(held->GetIssuerIndex(), held->GetStatus());
  }

  int index = 0;
  if (placement == Placement::First) {
    for (auto& held : m_entries) {
      const std::int32_t issuer = held->GetIssuerIndex();
      if (issuer >= 0 && issuer < std::numeric_limits<std::int32_t>::max()) {
        held->SetIssuerIndex(issuer + 1);
      }
    }
    m_entries.insert(m_entries.begin(), std::move(entry));
  } else {
    m_entries.push_back(std::move(entry));
    index = GetCount() - 1;
  }
  m_entries[static_cast<std::size_t>(index)]->SetValid(true);

  try {
    Link(index);
  } catch (...) {
    m_entries.erase(m_entries.begin() + index);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      m_entries[i]->SetIssuerIndex(saved[i].first);
      m_entries[i]->SetStatus(saved[i].second);
    }
    throw;
  }
  return {GetCount(), consumed};
}

void CertChain::Link(int index) {
  CertChainEntry& added = *m_entries[static_cast<std::size_t>(index)];
  CertObject& cert = added.Cert();
  if (cert.Issuer().Equals(cert.Subject())) {
    RequireCA(added);
    added.SetIssuerIndex(index);
    added.MarkRoot();
  }
  for (int i = 0; i < GetCount(); ++i) {
    CertChainEntry& other = *m_entries[static_cast<std::size_t>(i)];
    if (i == index || !other.IsValid()) {
      continue;
    }
    if (other.Cert().Issuer().Equals(cert.Subject()) && other.Cert().IsSignedBy(&cert)) {
      RequireCA(added);
      other.SetIssuerIndex(index);
      added.MarkIssuer();
    }
    if (cert.Issuer().Equals(other.Cert().Subject()) && cert.IsSignedBy(&other.Cert())) {
      RequireCA(other);
      added.SetIssuerIndex(i);
      // The issuer is marked whichever of the two arrived first, so an entry's status does not
      // depend on the order the chain was built in.
      other.MarkIssuer();
    }
  }
}

void CertChain::RequireCA(const CertChainEntry& entry) const {
  if (m_require_ca == 1 && entry.Cert().IsCA() == 0) {
    throw CAppException("Error CA cert: basicConstraint is not true");
  }
}

}  // namespace vexa
