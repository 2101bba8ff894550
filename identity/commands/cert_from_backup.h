// The certificate of a user's backup file (a PKCS #12 file of the export, its password made
// from the login password), for hosts that receive a backup and need the certificate in it, only
// after proving that the backup's key is the certificate's.
#pragma once

#include <string>

#include "platform/base/secret_bytes.h"

namespace vexa {

// Codes and texts besides 0 and the -110/-111/-112 of a toolkit exception.
constexpr int kBackupNoCert = 1;
constexpr char kBackupNoCertMessage[] = "用户名、密码或证书出错!(1)";
constexpr int kBackupNoKey = 2;
constexpr char kBackupNoKeyMessage[] = "用户名、密码或证书出错!(2)";
constexpr int kBackupKeyMismatch = 3;
constexpr char kBackupKeyMismatchMessage[] = "证书的公私钥不匹配";

// From the Base64 of a backup file and the login password it was made with: 0 with
// *certificate = the Base64 DER of the certificate named "default", when the private key named
// "default" opens under the same password and is the private half of that certificate's key.
// Otherwise, with *certificate untouched and the text in *message: kBackupNoCert when no such
// certificate opens (a wrong password, or no backup), kBackupNoKey when no such key opens,
// kBackupKeyMismatch when they do not belong together; a toolkit exception (a text that is not a
// PKCS #12 file, "ERR PFX LOAD") -110, -111 or -112 with its text. *message is set only when the
// code is not 0. Never throws. Requires: certificate not null (message may be null).
int GetCertFromPkcs12(const std::string& backup, const plat::SecretBytes& login_password,
                      std::string* certificate, std::string* message);

}  // namespace vexa
