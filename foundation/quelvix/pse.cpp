// The personal security environment's life cycle, user key, signing and chain installation; the
// certificate checks are in pse_checks.cpp.
#include "foundation/quelvix/pse.h"

#include <climits>
#include <cstdio>
#include <new>

#include "foundation/app_exception.h"
#include "foundation/quelvix/chain_file.h"
#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/derive_key.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/signature.h"
#include "foundation/quelvix/toolkit_settings.h"
#include "foundation/write_log.h"
#include "platform/machine/machine.h"

namespace vexa {

const char kPseNameFilterDer[15] = {0x30, 0x0D, 0x31, 0x0B, 0x30, 0x09, 0x06, 0x03,
                                    0x55, 0x04, 0x06, 0x13, 0x02, 0x43, 0x4E};

namespace {

enum class Direction { Encrypt, Decrypt };

// DES in 8-bit output feedback under DeriveKey(user key, label, seed) from the configured IV,
// over in. Empty when the cipher refuses (it takes every 48-byte key, so only an input too long
// for it gets here), which every caller treats as "no usable key".
plat::SecretBytes ProtectionCipher(const plat::SecretBytes& user_key, const std::string& label,
                                   const plat::SecretBytes& seed, const std::uint8_t* in,
                                   std::size_t size, Direction direction) {
  plat::SecretBytes out(size);
  if (size == 0) {
    return out;
  }
  if (size > static_cast<std::size_t>(INT_MAX)) {
    return plat::SecretBytes();
  }
  CipherObject cipher(CIPHER_DES, DeriveKey(user_key, label, seed));
  cipher.SetIv(CipherIv());
  const int length = static_cast<int>(size);
  const int done = direction == Direction::Encrypt
                       ? CipherEncryptBuf(&cipher, in, out.data(), length, CIPHER_MODE_OFB)
                       : CipherDecryptBuf(&cipher, in, out.data(), length, CIPHER_MODE_OFB);
  return done == length ? out : plat::SecretBytes();
}

// Frees the buffer itself, so its bytes are wiped now rather than when it next grows.
void Wipe(plat::SecretBytes& secret) { plat::SecretBytes().swap(secret); }

std::string LocalStamp() {
  const plat::LocalDateTime now = plat::CurrentMachine().clock().LocalNow();
  char text[32];
  std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return text;
}

// Follows the issuer indices from entry 0 to the entry that is its own issuer; null when an
// index leaves the chain, an entry has no certificate, or the walk loops.
CertChainEntry* FindRoot(CertChain* chain) {
  const int count = chain->GetCount();
  int index = 0;
  for (int visited = 0; visited < count; ++visited) {
    CertChainEntry* entry = chain->GetAt(index);
    if (entry == nullptr) {
      return nullptr;
    }
    const int next = entry->GetIssuerIndex();
    if (next == index) {
      return entry;
    }
    if (next < 0 || next >= count) {
      return nullptr;
    }
    index = next;
  }
  return nullptr;
}

}  // namespace

PSE::PSE(std::string chainFile) {
  if (!chainFile.empty()) {
    OpenChainFile(chainFile);
  }
  m_anchor_state = LoadTrustAnchors(&m_anchors);
  m_name_filter.SetDer(std::string(kPseNameFilterDer, sizeof(kPseNameFilterDer)));
}

PSE::~PSE() {
  try {
    if (m_chain_file != nullptr && m_expiry_date.size() == 8 &&
        ExpireEntries(&m_installed, m_expiry_date) > 0) {
      WriteChainFile(&m_installed, m_chain_file.get());
      m_chain_file->WriteFile();
    }
  } catch (...) {
    WriteLog("[PSE] expired chains could not be written back to the chain file");
  }
  Wipe(m_wrapped_key);
  Wipe(m_strUserKey);
  Wipe(m_strSeed);
}

void PSE::OpenChainFile(const std::string& path) {
  // A longer path would leave a record file that refers to no file and loses every write.
  if (path.size() >= RecordFile::kMaxPathChars) {
    throw CAppException("PSE RecordFile new fail");
  }
  try {
    m_chain_file = std::make_unique<RecordFile>(path, kChainRecordBytes);
  } catch (const std::bad_alloc&) {
    throw CAppException("PSE RecordFile new fail");
  }
  const int read = m_chain_file->ReadFile();
  if (read == RecordFile::kCannotRead || read == RecordFile::kOtherRecordSize) {
    KeepUnreadableChainFile(path);
  }
  if (ReadChainFile(m_chain_file.get(), &m_installed) == 0) {
    Reset();
  }
  if (m_installed.GetCount() == 0) {
    DeleteServerList();
  } else {
    LoadServerList(m_servers);
  }
}

void PSE::KeepUnreadableChainFile(const std::string& path) {
  // The reset that follows writes over both copies; what could not be read is kept beside them
  // for whoever looks into it. A copy that does not exist is not made.
  const std::string stamp = "." + LocalStamp();
  bool kept = false;
  for (const std::string& copy : {path, path + "~"}) {
    kept = RecordFile::CopyWholeFile(copy.c_str(), (copy + stamp).c_str()) > 0 || kept;
  }
  if (kept) {
    WriteLog("[PSE] chain file " + path + " cannot be read; kept as " + path + stamp +
             " before it is reset");
  }
}

void PSE::Reset() {
  DeleteServerList();
  m_servers.clear();
  m_installed.Clear();
  if (m_chain_file != nullptr) {
    m_chain_file->RemoveAll();
    m_chain_file->WriteFile();
  }
}

void PSE::SetUserCertAndKey(const std::string& certDer, const std::string& storedKey) {
  // Certificate and key are replaced together or not at all, so a failure can never leave the
  // previous user's key behind a missing certificate.
  CertObject cert;
  cert.Load(certDer);
  if (!cert.IsLoaded()) {
    throw CAppException("loading invalidate cert");
  }
  const plat::SecretBytes plain =
      ProtectionCipher(m_strUserKey, KeyProtectionLabel(), m_strSeed,
                       reinterpret_cast<const std::uint8_t*>(storedKey.data()), storedKey.size(),
                       Direction::Decrypt);
  plat::SecretBytes wrapped = ProtectionCipher(m_strUserKey, MemoryProtectionLabel(), m_strSeed,
                                               plain.data(), plain.size(), Direction::Encrypt);
  m_user_cert.CopyFrom(cert);
  m_wrapped_key.swap(wrapped);
}

void PSE::ClearUser() {
  Wipe(m_strUserKey);
  Wipe(m_wrapped_key);
  m_user_cert.Clear();
}

std::string PSE::Sign(const std::string& data) {
  if (m_wrapped_key.empty()) {
    return std::string();
  }
  const plat::SecretBytes plain =
      ProtectionCipher(m_strUserKey, MemoryProtectionLabel(), m_strSeed, m_wrapped_key.data(),
                       m_wrapped_key.size(), Direction::Decrypt);
  // A user key or seed other than the ones the key was installed under gives bytes that do not
  // load, and SignData answers "".
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, plain);
  return SignData(&key, data, DIGEST_SHA1);
}

// The steps, in order:
//  1. a one-entry chain of type 2 is accepted as it is;
//  2. an installed entry with the subject of entry 0 is looked for;
//  3. with an expiry date set, a chain with an entry that ends on or before it is refused;
//  4. a found entry must be byte-identical to entry 0;
//  5. otherwise the issuer indices must lead from entry 0 to a root that is byte-identical to a
//     trust anchor, entry 0 must pass the private-value and name-filter checks, and the chain is
//     installed;
//  6. a server name of two characters or more is remembered with the byte sums of the chain and
//     of entry 0, in the registry and in memory.
bool PSE::InstallChain(CertChain* chain, const plat::CString& serverName) {
  if (chain == nullptr || chain->GetCount() == 0) {
    return false;
  }
  if (chain->GetCount() == 1 && chain->GetType() == CertChain::kTypeAcceptedAlone) {
    return true;
  }
  CertChainEntry* server = chain->GetAt(0);
  if (server == nullptr) {
    return false;
  }
  const int found = m_installed.FindBySubject(server->Cert().Subject());
  if (m_expiry_date.size() == 8 && ExpireEntries(chain, m_expiry_date) > 0) {
    return false;
  }
  if (found >= 0) {
    CertChainEntry* installed = m_installed.GetAt(found);
    if (installed == nullptr || !installed->Cert().Compare(server->Cert())) {
      return false;
    }
  } else {
    CertChainEntry* root = FindRoot(chain);
    if (root == nullptr) {
      return false;
    }
    bool anchored = false;
    for (int i = 0; i < m_anchors.GetCount() && !anchored; ++i) {
      const CertChainEntry* anchor = m_anchors.GetAt(i);
      anchored = anchor != nullptr && anchor->Cert().Compare(root->Cert());
    }
    if (!anchored || !CheckCertBankExtension(&server->Cert()) ||
        !CheckSubjectFilter(&server->Cert())) {
      return false;
    }
    Install(chain);
  }
  if (serverName.GetLength() > 1) {
    const auto chain_sum = static_cast<std::uint32_t>(ChainByteSum(chain));
    const auto server_sum = static_cast<std::uint32_t>(CertByteSum(server->Cert().GetDer()));
    SaveServerEntry(serverName, chain_sum, server_sum);
    AddServerEntry(m_servers, serverName, chain_sum, server_sum);
  }
  return true;
}

// Only an end-entity certificate is installed (a CA, or one without usable basic constraints,
// is not): it goes to the front of the installed chains as kind 16, the rest of the offered
// chain after it, and the chain file is written.
void PSE::Install(CertChain* chain) {
  const CertChainEntry* server = chain->GetAt(0);
  if (server == nullptr || server->Cert().IsCA() != 0) {
    return;
  }
  if (m_installed.AddFirst(server->Cert().GetDer()) > 0) {
    CertChainEntry* first = m_installed.GetAt(0);
    if (first != nullptr && first->GetKind() == 0) {
      first->SetKind(CertChainEntry::kKindEndEntity);
    }
  }
  for (int i = 1; i < chain->GetCount(); ++i) {
    const CertChainEntry* entry = chain->GetAt(i);
    if (entry != nullptr) {
      m_installed.AddCert(entry->Cert().GetDer());
    }
  }
  if (m_chain_file != nullptr) {
    WriteChainFile(&m_installed, m_chain_file.get());
    m_chain_file->WriteFile();
  }
}

}  // namespace vexa
