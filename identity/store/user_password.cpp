#include "identity/store/user_password.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "foundation/app_exception.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"
#include "identity/store/call_guard.h"
#include "identity/store/cert_backup_check.h"
#include "identity/store/user_store.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace {

const plat::SecretBytes& EmptySecret() {
  static const plat::SecretBytes empty;
  return empty;
}

// Writes der to path through a temporary file beside it that is renamed over it, so a backup
// already at path survives every failure. 0, -1 (nothing can be created there), -2 (the write
// failed; path untouched).
int WriteBackupFile(const std::string& path, const std::string& der) {
  plat::Machine& machine = plat::CurrentMachine();
  plat::FileSystem& fs = machine.fs();
  auto host = machine.ResolvePath(path);
  if (!host.ok()) {
    return -1;
  }
  auto existing = fs.Stat(*host);
  if (existing.ok() && existing->kind != plat::EntryKind::File) {
    return -1;
  }
  static std::atomic<unsigned> counter{0};
  std::string temp;
  std::unique_ptr<plat::File> file;
  // A name that is taken belongs to someone else's file: never truncate it.
  for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
    temp = *host + ".tmp" + std::to_string(counter.fetch_add(1));
    auto opened = fs.Open(temp, plat::OpenMode::CreateNew);
    if (opened.ok()) {
      file = std::move(*opened);
    } else if (!opened.status().Is(plat::kErrorFileExists)) {
      return -1;
    }
  }
  if (file == nullptr) {
    return -1;
  }
  plat::Status status = file->WriteAt(0, der.data(), der.size());
  if (status.ok()) {
    status = file->Flush();
  }
  plat::Status closed = file->Close();
  if (status.ok()) {
    status = closed;
  }
  if (status.ok()) {
    status = fs.Rename(temp, *host);
  }
  if (!status.ok()) {
    (void)fs.Remove(temp);
    return -2;
  }
  return fs.FlushFolder(plat::HostParentFolder(*host)).ok() ? 0 : -2;
}

}  // namespace

UserPasswords::UserPasswords(User& users, const UserStoreContext& context)
    : m_users(users), m_context(context) {}

void UserPasswords::Log(const std::string& line) const { LogStoreLine(m_context, line); }

const plat::SecretBytes& UserPasswords::StoreKey() const {
  return m_context.pse != nullptr ? m_context.pse->m_strSeed : EmptySecret();
}

PasswordKeys UserPasswords::DeriveKeys(const std::string& user_no,
                                       const plat::SecretBytes& password) const {
  return DerivePasswordKeys(user_no, password, StoreKey(), m_context.user_key_label);
}

bool UserPasswords::ProvePassword(const UserRecord& record, const plat::SecretBytes& password,
                                  PasswordKeys* keys) const {
  PasswordKeys derived = DeriveKeys(UserNoText(record), password);
  const bool matches = UserNoHashMatches(derived, UserNoHashBytes(record));
  if (keys != nullptr) {
    *keys = std::move(derived);
  }
  return matches;
}

bool UserPasswords::ModifyUserPwd(const std::string& user_no,
                                  const plat::SecretBytes& old_password,
                                  const plat::SecretBytes& new_password, std::string* message) {
  if (user_no != UserNoText(m_users.CurrentRecord())) {
    Log("[User ModifyUserPwd]strcmp error ???strange???");
    if (!m_users.SetUser(user_no)) {
      Log("[User ModifyUserPwd] SetUser error1");
      return false;
    }
  }
  ScopedUserRecord updated;
  *updated = m_users.CurrentRecord();
  PasswordKeys old_keys;
  if (!IsLiveRecord(*updated) || !ProvePassword(*updated, old_password, &old_keys)) {
    *message = "用户名或密码错。";
    return false;
  }
  const PasswordKeys new_keys = DeriveKeys(user_no, new_password);
  const plat::SecretBytes stored_key = PrivateKeyBytes(*updated);
  const plat::SecretBytes rewrapped = WrapPrivateKey(
      new_keys.user_key, StoreKey(), UnwrapPrivateKey(old_keys.user_key, StoreKey(), stored_key));
  // Check value and key change together in one record write: a record that accepts the new
  // password while its key is still wrapped under the old one would lose the key.
  if (!SetUserNoHash(updated.get(), MakeUserNoHash(new_keys)) ||
      !SetPrivateKey(updated.get(), rewrapped)) {
    Log("[User ModifyUserPwd] this->Modify USERNOHASH error");
    return false;
  }
  if (!m_users.Rewrite(*updated)) {
    Log("[User ModifyUserPwd] this->Modify USERNOHASH error");
    return false;
  }
  // Only the logged-in user's session follows the new password; another user's key stays.
  if (m_context.pse != nullptr && m_users.GetLoggedInUserNo() == user_no) {
    PSE& pse = *m_context.pse;
    plat::SecretBytes previous_key = pse.m_strUserKey;
    pse.m_strUserKey = new_keys.user_key;
    if (updated->SOFTCERTVALIDFLAG == kSoftCertValid) {
      std::string key = plat::RevealCopy(rewrapped);
      try {
        pse.SetUserCertAndKey(CertBytes(*updated), key);
      } catch (const CAppException&) {
        // The installed key was wrapped under the previous user key, which must stay with it.
        pse.m_strUserKey.swap(previous_key);
        Log("[User ModifyUserPwd] SetUserCertAndKey error");
      }
      plat::SecureWipe(&key[0], key.size());
    }
  }
  const std::string now_current = UserNoText(m_users.CurrentRecord());
  if (now_current != user_no && !m_users.SetUser(now_current)) {
    Log("[User ModifyUserPwd] SetUser error2");
  }
  return true;
}

int UserPasswords::ExportPkcs12(const std::string& path, const plat::SecretBytes& password,
                                std::string* message) {
  return GuardCall(
      [&] {
        const UserRecord& current = m_users.CurrentRecord();
        CertObject& cert = m_users.Cert().Cert();
        if (UserNoText(current).empty()) {
          return 1;
        }
        PasswordKeys keys;
        if (!ProvePassword(current, password, &keys)) {
          *message = "用户密码错";
          return 2;
        }
        const plat::SecretBytes backup_password = BackupFilePassword(PasswordText(password));
        // The key is unwrapped with the key just proved, whoever proved a password last.
        KeyObject key(KEY_ALG_RSA, KEY_PRIVATE,
                      UnwrapPrivateKey(keys.user_key, StoreKey(), PrivateKeyBytes(current)));
        if (!key.IsValid() || key.MatchKey(&cert.PublicKey()) != KEY_PRIVATE) {
          *message = "证书的公私钥不匹配";
          return 3;
        }
        Pkcs12Object backup;
        backup.AddCert(&cert, kBackupFriendlyName, backup_password);
        backup.AddKey(&key, kBackupFriendlyName, backup_password);
        const std::string der = backup.Serialize();
        const int written = WriteBackupFile(path, der);
        if (written == -1) {
          *message = "创建文件出错,请检查文件路径";
        } else if (written == -2) {
          *message = "写文件出错";
        }
        return written;
      },
      message);
}

}  // namespace vexa
