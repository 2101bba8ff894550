/*
 * Opens a Base64 PKCS #12 backup under the password derived from the login password and takes out
 * the certificate and the private key that are both stored under the name "default". It returns
 * the certificate's Base64 DER only when that key belongs to the certificate. Each refusal goes
 * through Refused, and GuardCall turns toolkit exceptions into codes.
 */
#include "identity/commands/cert_from_backup.h"

#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"
#include "identity/commands/base64_text.h"
#include "identity/store/call_guard.h"
#include "identity/store/cert_backup_check.h"

namespace vexa {
namespace {

constexpr char kFriendlyName[] = "default";

int Refused(int code, const char* text, std::string* message) {
  if (message != nullptr) {
    *message = text;
  }
  return code;
}

// May throw.
int CertFromBackup(const std::string& backup, const plat::SecretBytes& login_password,
                   std::string* certificate, std::string* message) {
  // The backup is opened with a password derived from the login password, not with the login
  // password itself. GetCert and GetKey both use it.
  const plat::SecretBytes password = BackupFilePassword(login_password);
  Pkcs12Object container(DecodeBase64Text(backup));
  CertObject cert;
  if (container.GetCert(&cert, kFriendlyName, password, 0) != 0) {
    return Refused(kBackupNoCert, kBackupNoCertMessage, message);
  }
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  if (container.GetKey(&key, kFriendlyName, password, 0) != 0) {
    return Refused(kBackupNoKey, kBackupNoKeyMessage, message);
  }
  // A result of 0 means the key is not the certificate's. On this refusal and on both earlier
  // ones, *certificate is left as it was.
  if (cert.PublicKey().MatchKey(&key) == 0) {
    return Refused(kBackupKeyMismatch, kBackupKeyMismatchMessage, message);
  }
  *certificate = EncodeBase64Text(cert.GetDer());
  return 0;
}

}  // namespace

int GetCertFromPkcs12(const std::string& backup, const plat::SecretBytes& login_password,
                      std::string* certificate, std::string* message) {
  return GuardCall(
      [&] { return CertFromBackup(backup, login_password, certificate, message); }, message);
}

}  // namespace vexa
