// Test fixture of the user store: a temporary machine on a fake clock whose file system is a
// FaultyFileSystem over the host's (passing everything through until armed), an install path
// with its folder tree, a store key with its cipher and a PSE, the certificates of
// foundation/quelvix/testdata/make_certs.sh, and a store file written byte by byte from the
// record layout, so that reading is checked against something the store's writer did not make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/pse.h"
#include "identity/store/user_store.h"
#include "platform/base/secret_bytes.h"
#include "platform/machine/file_system.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace testing {

constexpr char kInstallPath[] = "C:\\QRN\\VEXA";
constexpr std::int64_t kJune2024Micros = 1717200000LL * 1000000;  // 2024-06-01 00:00:00 UTC

plat::SecretBytes Secret(const std::string& text);
// Microseconds since 1970 of a UTC date and time.
std::int64_t UtcMicros(int year, int month, int day, int hour, int minute, int second);

// One record as a test writes it by hand: each field at its offset of the stored layout.
struct HandRecord {
  std::string user_no;
  std::string user_id;
  std::string user_name;
  std::string user_no_hash;  // bytes as stored
  std::string cert;
  std::string private_key;   // bytes as stored
  char soft_cert_flag = 0;
  char flag = '1';
  // Length fields as stored; 0xFFFFFFFF: the length of the bytes above.
  std::uint32_t cert_length = 0xFFFFFFFF;
  std::uint32_t key_length = 0xFFFFFFFF;
};

// Helpers are public so that tables of cases outside the fixture can build records with them.
class UserStoreFixture : public ::testing::Test {
 public:
  UserStoreFixture();
  ~UserStoreFixture() override;

  UserStoreContext Context();
  // A new User over the store on disk (the old one, if any, is dropped first).
  User& Reopen();
  User& store() { return *m_user; }

  // Adds a user as a restore from a backup does: the record with certificate and plain key,
  // then the check value and the wrapped key for password. Returns the new user number.
  std::string AddUser(const std::string& name, const std::string& id,
                      const std::string& password, bool with_cert = true);
  // The certificate and the private key (RSAPrivateKey DER) of the generated user.
  std::string UserCert() const;
  plat::SecretBytes UserKey() const;

  // C, K1 and the stored forms computed straight from the toolkit's primitives.
  std::string CheckValue(const std::string& user_no, const std::string& password) const;
  std::string PasswordKey(const std::string& user_no, const std::string& password) const;
  std::string StoredHash(const std::string& user_no, const std::string& password) const;
  std::string StoredKey(const std::string& user_no, const std::string& password,
                        const std::string& der) const;

  // The plain 3720 bytes of a hand-built record, and its stored (encrypted) form.
  std::string PlainRecord(const HandRecord& record) const;
  std::string EncryptRecordBytes(const std::string& plain) const;
  std::string DecryptRecordBytes(const std::string& stored) const;
  // A whole store file: the record file's 320-byte header and the stored records.
  std::string StoreImage(const std::vector<HandRecord>& records) const;
  // The stored records of a store file, decrypted; empty when the file is not a store.
  std::vector<std::string> ReadImage(const std::string& image) const;

  // Host paths and file access (straight to the host, past the faulty file system).
  std::string Host(const std::string& windows_path) { return m_temp.Host(windows_path); }
  std::string StorePath() const { return std::string(kInstallPath) + "\\SysData\\User.db"; }
  std::string HostFile(const std::string& windows_path);  // "<missing>" when there is none
  void PutHostFile(const std::string& windows_path, const std::string& bytes);
  bool HostExists(const std::string& windows_path);
  std::vector<std::string> FolderNames(const std::string& windows_folder);

  std::unique_ptr<plat::FileSystem> m_host;
  plat::testing::FaultyFileSystem m_faulty;
  plat::testing::FakeClock m_clock{kJune2024Micros};
  plat::testing::TempMachine m_temp;
  std::string m_seed;
  std::unique_ptr<CipherObject> m_cipher;
  std::unique_ptr<PSE> m_pse;
  std::vector<std::string> m_log;
  int m_logouts = 0;
  std::unique_ptr<User> m_user;
};

}  // namespace testing
}  // namespace vexa
