// The user store's test fixture. Stored bytes are made here from the layout's offsets and the
// toolkit's own primitives (HMAC, key derivation, the DES-OFB cipher functions), never through the
// store's record struct, codec or key-scheme code.
#include "identity/store/testing/user_store_fixture.h"

#include <algorithm>
#include <cstring>

#include "foundation/install_path.h"
#include "foundation/quelvix/derive_key.h"
#include "foundation/quelvix/digest.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/store/user_key_scheme.h"
#include "platform/kernel/civil_date.h"

namespace vexa {
namespace testing {
namespace {

// Writes value little-endian; for example, 3720 (0x0E88) becomes 88 0E 00 00. The four bytes must
// already exist in the string.
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::uint32_t GetLe32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Starting at the highest byte and shifting left each time puts the byte at offset in the lowest
  // position.
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
  }
  return value;
}

void PutBytes(std::string& bytes, std::size_t offset, const std::string& data) {
  // When data fits inside the string, exactly data.size() bytes are overwritten and the length
  // stays the same.
  bytes.replace(offset, data.size(), data);
}

std::string OfbUnder(const std::string& key, const std::string& data) {
  // A fresh cipher is built for each call, so every output starts from the cipher's initial state.
  CipherObject cipher(CIPHER_DES, key);
  std::string out;
  EXPECT_EQ(1, CipherEncrypt(&cipher, data, &out, CIPHER_MODE_OFB));
  return out;
}

}  // namespace

plat::SecretBytes Secret(const std::string& text) {
  return plat::SecretFrom(text.data(), text.size());
}

std::int64_t UtcMicros(int year, int month, int day, int hour, int minute, int second) {
  const std::int64_t days = plat::DaysFromCivil(year, month, day);
  // Days are turned into seconds and then microseconds. For example, 2024-06-01 gives 19875 days,
  // which is 1717200000 seconds and matches kJune2024Micros.
  return ((days * 24 + hour) * 60 + minute) * 60 * 1000000LL + second * 1000000LL;
}

// Members are built in declaration order: the host file system, the faulty wrapper over it, the
// fake clock, and then the temporary machine that uses both.
UserStoreFixture::UserStoreFixture()
    : m_host(plat::NewHostFileSystem()),
      m_faulty(*m_host),
      m_temp(plat::MachineServices{&m_faulty, &m_clock, nullptr, nullptr}) {
  EXPECT_EQ(1, MakeDirTree(kInstallPath));
  // The store key is HMAC-MD5 followed by HMAC-SHA1 of the same two inputs. The cipher and the PSE
  // get the same key, so the store and these helpers agree.
  m_seed = HmacMd5("10000123448207519364", "27318826") +
           HmacSha1("10000123448207519364", "27318826");
  m_cipher = std::make_unique<CipherObject>(CIPHER_DES, m_seed);
  m_pse = std::make_unique<PSE>(std::string());
  m_pse->m_strSeed = Secret(m_seed);
  // This runs last because Context hands out the cipher and PSE built above.
  Reopen();
}

UserStoreFixture::~UserStoreFixture() {
  // The User goes first, because it borrows the PSE through its context.
  m_user.reset();
  m_pse.reset();
}

UserStoreContext UserStoreFixture::Context() {
  UserStoreContext context;
  context.machine = &m_temp.machine();
  context.install_path = kInstallPath;
  context.store_cipher = m_cipher.get();
  context.pse = m_pse.get();
  // Both callbacks capture this, so they are valid only while the fixture lives.
  context.log = [this](const std::string& line) { m_log.push_back(line); };
  context.on_logout = [this]() { ++m_logouts; };
  return context;
}

User& UserStoreFixture::Reopen() {
  // The old User is dropped before the new one opens the same store file.
  m_user.reset();
  m_user = std::make_unique<User>(Context());
  return *m_user;
}

std::string UserStoreFixture::UserCert() const { return CertFile("user.der"); }

plat::SecretBytes UserStoreFixture::UserKey() const {
  return Secret(CertFile("user_rsa_private.der"));
}

std::string UserStoreFixture::AddUser(const std::string& name, const std::string& id,
                                      const std::string& password, bool with_cert) {
  ScopedUserRecord record;
  SetUserName(record.get(), name);
  SetUserId(record.get(), id);
  if (with_cert) {
    EXPECT_TRUE(SetCert(record.get(), UserCert()));
    EXPECT_TRUE(SetPrivateKey(record.get(), UserKey()));
    record->SOFTCERTVALIDFLAG = kSoftCertValid;
  }
  if (!store().Add(record.get())) {
    ADD_FAILURE() << "add " << id;
    return std::string();
  }
  // The user number is known only after Add, so the check value and the wrapped key are computed
  // here and written back by USERNO.
  const std::string user_no = UserNoText(*record);
  EXPECT_TRUE(SetUserNoHash(record.get(), Secret(StoredHash(user_no, password))));
  EXPECT_TRUE(store().Modify("USERNO", "USERNOHASH", *record));
  if (with_cert) {
    const std::string der = plat::RevealCopy(UserKey());
    // Replaces the plain key stored at first with its form wrapped under the password.
    EXPECT_TRUE(SetPrivateKey(record.get(), Secret(StoredKey(user_no, password, der))));
    EXPECT_TRUE(store().Modify("USERNO", "PRVKEY", *record));
  }
  return user_no;
}

std::string UserStoreFixture::CheckValue(const std::string& user_no,
                                         const std::string& password) const {
  // Computes the same value as DerivePasswordKeys' check_value: HMAC-MD5 of the user number
  // followed by the password, keyed by the store key.
  return HmacMd5(user_no + password, m_seed);
}

std::string UserStoreFixture::PasswordKey(const std::string& user_no,
                                          const std::string& password) const {
  return DeriveKey(user_no + password, "bowl hat", m_seed);
}

std::string UserStoreFixture::StoredHash(const std::string& user_no,
                                         const std::string& password) const {
  // The stored hash is the check value encrypted in OFB mode under the password key.
  return OfbUnder(PasswordKey(user_no, password), CheckValue(user_no, password));
}

std::string UserStoreFixture::StoredKey(const std::string& user_no, const std::string& password,
                                        const std::string& der) const {
  // The key-protection key is derived from the password key, not directly from the password.
  const std::string kp = DeriveKey(PasswordKey(user_no, password), "map calibrated thread", m_seed);
  return OfbUnder(kp, der);
}

std::string UserStoreFixture::PlainRecord(const HandRecord& record) const {
  // The record is 3720 bytes. User number at 0, id at 7, name at 14, hash length at 80 with the
  // hash at 84, certificate length at 340 with the certificate at 344, key length at 2392 with the
  // key at 2396, the software-certificate flag at 3420, and the record flag at 3718.
  std::string bytes(3720, '\0');
  PutBytes(bytes, 0, record.user_no);
  PutBytes(bytes, 7, record.user_id);
  PutBytes(bytes, 14, record.user_name);
  PutLe32(bytes, 80, static_cast<std::uint32_t>(record.user_no_hash.size()));
  PutBytes(bytes, 84, record.user_no_hash);
  // The 0xFFFFFFFF sentinel takes the real size, so a test can also store a length that disagrees
  // with the bytes.
  PutLe32(bytes, 340, record.cert_length != 0xFFFFFFFF
                          ? record.cert_length
                          : static_cast<std::uint32_t>(record.cert.size()));
  PutBytes(bytes, 344, record.cert);
  PutLe32(bytes, 2392, record.key_length != 0xFFFFFFFF
                           ? record.key_length
                           : static_cast<std::uint32_t>(record.private_key.size()));
  PutBytes(bytes, 2396, record.private_key);
  bytes[3420] = record.soft_cert_flag;
  bytes[3718] = record.flag;
  return bytes;
}

std::string UserStoreFixture::EncryptRecordBytes(const std::string& plain) const {
  // Every record starts again from the IV.
  std::string out;
  // A separate call per record makes each record restart from the IV, as the store expects.
  EXPECT_EQ(1, CipherEncrypt(m_cipher.get(), plain, &out, CIPHER_MODE_OFB));
  return out;
}

std::string UserStoreFixture::DecryptRecordBytes(const std::string& stored) const {
  std::string out;
  // Success means the returned count equals the stored size.
  EXPECT_EQ(static_cast<int>(stored.size()),
            CipherDecrypt(m_cipher.get(), stored, &out, CIPHER_MODE_OFB));
  return out;
}

std::string UserStoreFixture::StoreImage(const std::vector<HandRecord>& records) const {
  std::string body;
  for (const HandRecord& record : records) {
    body += EncryptRecordBytes(PlainRecord(record));
  }
  // The record file's header: magic with its NUL, record size, count, length and the sum of
  // every record byte taken as a signed 8-bit value.
  std::string header(320, '\0');
  // The magic is 14 characters plus its NUL, 15 bytes in all.
  PutBytes(header, 0, std::string("RecordFile 1.0", 15));
  PutLe32(header, 304, 3720);
  PutLe32(header, 308, static_cast<std::uint32_t>(records.size()));
  // The stored length covers the header as well as the records.
  PutLe32(header, 312, static_cast<std::uint32_t>(320 + body.size()));
  std::uint32_t sum = 0;
  for (char c : body) {
    // Each byte is sign-extended before adding, and the sum wraps modulo 2^32; for example, a 0xFF
    // byte adds -1, that is 0xFFFFFFFF.
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  }
  PutLe32(header, 316, sum);
  return header + body;
}

std::vector<std::string> UserStoreFixture::ReadImage(const std::string& image) const {
  std::vector<std::string> records;
  // The count times 3720 is computed in 64 bits so a huge count cannot wrap. The record size, the
  // stored length and the count must all agree with the image size.
  if (image.size() < 320 || GetLe32(image, 304) != 3720 ||
      GetLe32(image, 312) != image.size() ||
      320 + std::uint64_t{GetLe32(image, 308)} * 3720 != image.size()) {
    return records;
  }
  // Each 3720-byte slice is decrypted on its own, because every record restarts from the IV.
  for (std::size_t at = 320; at < image.size(); at += 3720) {
    records.push_back(DecryptRecordBytes(image.substr(at, 3720)));
  }
  return records;
}

std::string UserStoreFixture::HostFile(const std::string& windows_path) {
  auto bytes = plat::ReadWholeFile(*m_host, Host(windows_path));
  // Any read failure, not only a missing file, gives "<missing>".
  return bytes.ok() ? *bytes : "<missing>";
}

void UserStoreFixture::PutHostFile(const std::string& windows_path, const std::string& bytes) {
  // ASSERT_TRUE ends the current test function when the write fails.
  ASSERT_TRUE(
      plat::WriteFileAtomically(*m_host, Host(windows_path), bytes.data(), bytes.size()).ok());
}

bool UserStoreFixture::HostExists(const std::string& windows_path) {
  return m_host->Stat(Host(windows_path)).ok();
}

std::vector<std::string> UserStoreFixture::FolderNames(const std::string& windows_folder) {
  std::vector<std::string> names;
  auto entries = m_host->ListFolder(Host(windows_folder));
  if (entries.ok()) {
    for (const auto& entry : *entries) {
      names.push_back(entry.name);
    }
  }
  // Sorting gives a fixed order whatever order ListFolder returns.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing
}  // namespace vexa
