#include "identity/store/cert_backup_check.h"

#include <memory>

#include "foundation/base64.h"
#include "foundation/file_util.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/digest.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"
#include "identity/store/cert_validity.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace {

constexpr std::size_t kMd5Bytes = 16;
constexpr std::size_t kBackupPasswordChars = 24;

int Fail(int code, const char* text, std::string* message) {
  *message = text;
  return code;
}

}  // namespace

const char kBackupFriendlyName[] = "default";

plat::SecretBytes BackupFilePassword(const plat::SecretBytes& login_password) {
  plat::SecretBytes digest(kMd5Bytes);
  Md5Digest(login_password.data(), static_cast<int>(login_password.size()), digest.data());
  plat::SecretBytes text(kBackupPasswordChars + 1);
  const int written =
      Base64Encode(reinterpret_cast<const char*>(digest.data()), static_cast<int>(digest.size()),
                   reinterpret_cast<char*>(text.data()), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

int ReadCertBackupFile(const std::string& path, std::string* content, std::string* message) {
  plat::Machine& machine = plat::CurrentMachine();
  auto host_path = machine.ResolvePath(path);
  if (!host_path.ok()) {
    return Fail(-1, "打开文件出错,请检查文件路径", message);
  }
  auto file = machine.fs().Open(*host_path, plat::OpenMode::Read);
  if (!file.ok()) {
    return Fail(-1, "打开文件出错,请检查文件路径", message);
  }
  std::unique_ptr<plat::File> open_file = std::move(*file);
  const long length = GetFileLength(*open_file);
  if (length <= 0) {
    (void)open_file->Close();
    return Fail(-2, "打开文件出错", message);
  }
  content->assign(static_cast<std::size_t>(length), '\0');
  auto read = open_file->ReadAt(0, &(*content)[0], content->size());
  (void)open_file->Close();
  if (!read.ok() || *read != content->size()) {
    content->clear();
    return Fail(-3, "读文件出错", message);
  }
  return 0;
}

int CheckCertBackup(const std::string& content, const plat::SecretBytes& backup_login_password,
                    const std::string& user_name, PSE& pse, const std::string& today,
                    CertBackupContent* out, std::string* message) {
  const plat::SecretBytes password = BackupFilePassword(backup_login_password);
  Pkcs12Object backup(content);

  CertObject cert;
  if (backup.GetCert(&cert, kBackupFriendlyName, password, 0) != 0) {
    return Fail(1, "用户名、密码或证书出错!(1)", message);
  }
  CertUserInfo user;
  if (!ReadCertUserInfo(cert, &user)) {
    return Fail(2, "无法从恢复的证书中获得用户信息", message);
  }
  if (user.user_name != user_name) {
    return Fail(4, "用户名、密码或证书出错!(2)", message);
  }
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  if (backup.GetKey(&key, kBackupFriendlyName, password, 0) != 0) {
    return Fail(5, "用户名、密码或证书出错!(3)", message);
  }
  if (key.MatchKey(&cert.PublicKey()) == 0) {
    return Fail(6, "证书的公私钥不匹配", message);
  }
  if (!pse.VerifyCert(&cert) || !CertValidOnDay(cert, today)) {
    return Fail(7, "恢复的证书无效", message);
  }
  plat::SecretBytes key_der;
  if (!key.DumpDer(&key_der) || key_der.size() > kMaxStoredKeyBytes) {
    return Fail(-4, "增加用户出错", message);
  }
  out->cert_der = cert.GetDer();
  out->key_der.swap(key_der);
  out->user = user;
  return 0;
}

}  // namespace vexa
