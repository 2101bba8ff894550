// What the user store does with passwords: the key scheme under the store's key (proving a
// password, deriving its keys), changing a password (both protected fields in one record write)
// and writing the certificate backup under a key the password just proved.
#pragma once

#include <string>

#include "identity/store/user_key_scheme.h"
#include "identity/store/user_record.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

class User;
struct UserStoreContext;

// Owned by the User, on whose records and current user it works; used by one thread at a time,
// like the User. Operations that derive keys may throw CAppException when the digest engine
// fails; the commands catch it.
class UserPasswords {
 public:
  // users and context (the store's) are borrowed and outlive this object.
  UserPasswords(User& users, const UserStoreContext& context);

  // ProvePassword derives C and K1 for record's user number and password and answers whether
  // they match the record's USERNOHASH; *keys (when not null) receives them either way.
  bool ProvePassword(const UserRecord& record, const plat::SecretBytes& password,
                     PasswordKeys* keys) const;
  PasswordKeys DeriveKeys(const std::string& user_no, const plat::SecretBytes& password) const;
  // The store key (the PSE's seed); empty without a PSE.
  const plat::SecretBytes& StoreKey() const;

  // Changes user_no's password: proves the old one, then writes the new check value and the
  // private key re-wrapped under the new password in one record write, or changes nothing.
  // Wrong old password: message "用户名或密码错。", false. When user_no is the logged-in user the
  // PSE's user key and key follow the new password.
  bool ModifyUserPwd(const std::string& user_no, const plat::SecretBytes& old_password,
                     const plat::SecretBytes& new_password, std::string* message);
  // Writes the current user's certificate and key as a PKCS #12 backup to path (a Windows path,
  // any length), proving password first and unwrapping the key with the key just proved. The
  // file is written to a temporary file beside path and renamed over it, so an existing backup
  // survives any failure. 0; 1 no current user; 2 "用户密码错"; 3 "证书的公私钥不匹配"; -1
  // "创建文件出错,请检查文件路径"; -2 "写文件出错"; -110/-111 with the toolkit's message; -112
  // "Something unexception". Requires: message is not null.
  int ExportPkcs12(const std::string& path, const plat::SecretBytes& password,
                   std::string* message);

 private:
  void Log(const std::string& line) const;

  User& m_users;
  const UserStoreContext& m_context;
};

}  // namespace vexa
