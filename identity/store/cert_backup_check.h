// The checks a certificate backup file passes before a user is restored from it: the file is
// read whole, opened as PKCS #12 under the backup password, and its certificate and private key
// ("default") must name the typed user, belong together, be accepted by the personal security
// environment, be within their validity and fit the user record. Nothing is written here.
#pragma once

#include <string>

#include "foundation/quelvix/pse.h"
#include "identity/store/cert_user_info.h"
#include "identity/store/cert_validity.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

// The friendly name of the certificate and the key in every backup.
extern const char kBackupFriendlyName[];

// Largest private-key DER the user record holds; an RSA-2048 key (about 1190 bytes) does not fit.
constexpr std::size_t kMaxStoredKeyBytes = 1024;

// What a backup that passed every check holds.
struct CertBackupContent {
  std::string cert_der;
  plat::SecretBytes key_der;  // RSAPrivateKey DER, not yet wrapped
  CertUserInfo user;
};

// The password of a backup file made with the login password: Base64 of its MD5 digest
// (24 characters). Throws CAppException when the digest cannot be had.
plat::SecretBytes BackupFilePassword(const plat::SecretBytes& login_password);

// Reads the whole file at path (a Windows path of the current machine, taken whole however long
// it is) into *content. Returns 0, or with its text in *message: -1 "打开文件出错,请检查文件路径"
// when the file cannot be opened (also for a path the machine refuses, such as one of 260
// characters or more), -2 "打开文件出错" when it is empty, -3 "读文件出错" when it cannot be read.
// Requires: content and message are not null.
int ReadCertBackupFile(const std::string& path, std::string* content, std::string* message);

// Checks content as a backup of user_name made with the login password backup_login_password,
// in this order, stopping at the first failure with its code and text in *message:
//   1 "用户名、密码或证书出错!(1)"  no certificate "default" opens under the password;
//   2 "无法从恢复的证书中获得用户信息"  ReadCertUserInfo refuses the certificate;
//   4 "用户名、密码或证书出错!(2)"  its user name differs from user_name (byte for byte);
//   5 "用户名、密码或证书出错!(3)"  no private key "default" opens under the password;
//   6 "证书的公私钥不匹配"  the key is not the private half of the certificate's key;
//   7 "恢复的证书无效"  pse.VerifyCert refuses the certificate, or today (YYYYMMDD, local) is
//     outside its validity days (a certificate that has run out could not log in anyway);
//  -4 "增加用户出错"  the key's DER is longer than kMaxStoredKeyBytes.
// 0 with *out filled when every check passed. A content that is not PKCS #12 throws the
// toolkit's CAppException ("ERR PFX LOAD"), as do its other failures ("cert too long!").
// Requires: out and message are not null.
int CheckCertBackup(const std::string& content, const plat::SecretBytes& backup_login_password,
                    const std::string& user_name, PSE& pse, const std::string& today,
                    CertBackupContent* out, std::string* message);

}  // namespace vexa
