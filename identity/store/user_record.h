// The 3720-byte record of the user store User.db, in its plain form, and the helpers that read
// and write its fields. Stored files fix every offset and width, so the layout is checked at
// compile time; lengths are little-endian whatever the host, and every length read back from a
// file is clamped to its field, since a damaged or foreign record may hold any value there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/secret_bytes.h"

namespace vexa {

constexpr std::size_t kUserRecordBytes = 3720;

// Widths of the fields, in bytes.
constexpr std::size_t kUserNoFieldBytes = 7;
constexpr std::size_t kUserIdFieldBytes = 7;
constexpr std::size_t kUserNameFieldBytes = 66;
constexpr std::size_t kUserNoHashFieldBytes = 256;
constexpr std::size_t kCertFieldBytes = 2048;
constexpr std::size_t kPrivateKeyFieldBytes = 1024;
constexpr std::size_t kHardCertInfoFieldBytes = 256;
constexpr std::size_t kExtFieldBytes = 33;

// Longest texts the text fields hold: a user number is six digits, a user identifier at most six
// characters and a user name at most 64 bytes of GBK.
constexpr std::size_t kUserNoChars = 6;
constexpr std::size_t kUserIdTextBytes = 6;
constexpr std::size_t kUserNameTextBytes = 64;
// Every check value this system writes is 16 bytes.
constexpr std::size_t kUserNoHashBytes = 16;

// FLAG and the two validity flags.
constexpr char kRecordLive = '1';
constexpr char kRecordDeleted = '0';
constexpr char kSoftCertValid = '1';

// The plain record, field for field as stored (offsets in the comments). Texts are GBK,
// NUL-terminated or NUL-filled; lengths are 32-bit little-endian and go through the helpers
// below. Plain records hold the user's protected secrets: keep them in ScopedUserRecord or
// UserRecordList, which wipe them.
struct UserRecord {
  char USERNO[kUserNoFieldBytes];                       // 0
  char USERID[kUserIdFieldBytes];                       // 7
  char USERNAME[kUserNameFieldBytes];                   // 14
  std::uint8_t USERNOHASH_LEN[4];                       // 80
  std::uint8_t USERNOHASH[kUserNoHashFieldBytes];       // 84
  std::uint8_t CERT_LEN[4];                             // 340
  std::uint8_t CERT[kCertFieldBytes];                   // 344
  std::uint8_t PRVKEY_LEN[4];                           // 2392
  std::uint8_t PRVKEY[kPrivateKeyFieldBytes];           // 2396
  char SOFTCERTVALIDFLAG;                               // 3420
  std::uint8_t RESERVED1[3];                            // 3421
  std::uint8_t HARDCERTINFO_LEN[4];                     // 3424
  std::uint8_t HARDCERTINFO[kHardCertInfoFieldBytes];  // 3428
  char HARDCERTVALIDFLAG;                               // 3684
  std::uint8_t EXT[kExtFieldBytes];                     // 3685
  char FLAG;                                            // 3718
  std::uint8_t RESERVED2;                               // 3719
};

static_assert(sizeof(UserRecord) == kUserRecordBytes, "stored records are 3720 bytes");
static_assert(alignof(UserRecord) == 1, "the record is a plain byte layout");
static_assert(offsetof(UserRecord, USERNOHASH_LEN) == 80, "stored layout");
static_assert(offsetof(UserRecord, CERT_LEN) == 340, "stored layout");
static_assert(offsetof(UserRecord, PRVKEY_LEN) == 2392, "stored layout");
static_assert(offsetof(UserRecord, SOFTCERTVALIDFLAG) == 3420, "stored layout");
static_assert(offsetof(UserRecord, HARDCERTINFO_LEN) == 3424, "stored layout");
static_assert(offsetof(UserRecord, HARDCERTVALIDFLAG) == 3684, "stored layout");
static_assert(offsetof(UserRecord, EXT) == 3685, "stored layout");
static_assert(offsetof(UserRecord, FLAG) == 3718, "stored layout");

// A record that is wiped when it goes out of scope; starts all zero.
class ScopedUserRecord {
 public:
  ScopedUserRecord() : m_record{} {}
  ~ScopedUserRecord();
  ScopedUserRecord(const ScopedUserRecord&) = delete;
  ScopedUserRecord& operator=(const ScopedUserRecord&) = delete;

  UserRecord* get() { return &m_record; }
  const UserRecord* get() const { return &m_record; }
  UserRecord& operator*() { return m_record; }
  const UserRecord& operator*() const { return m_record; }
  UserRecord* operator->() { return &m_record; }
  const UserRecord* operator->() const { return &m_record; }

 private:
  UserRecord m_record;
};

// Plain records in wiping storage (User::GetAllUser).
using UserRecordList = std::vector<UserRecord, plat::WipingAllocator<UserRecord>>;

// Sets every byte of record to zero (in a way the compiler keeps).
void ClearUserRecord(UserRecord* record);

// True when text holds exactly six ASCII digits before its NUL (width bytes at most are looked
// at). Only such a number may be counted, purged or become part of a path: a damaged record, or
// one read under another store key, could otherwise name ".." or a folder outside the store.
bool IsValidUserNo(const char* text, std::size_t width = kUserNoFieldBytes);
bool IsValidUserNo(const std::string& text);

// A record is live when FLAG is '1' and deleted when it is '0', each only with a valid user
// number; a record with any other number is neither and is left alone by every operation.
bool IsLiveRecord(const UserRecord& record);
bool IsDeletedRecord(const UserRecord& record);

// The text of a fixed text field: the bytes before its first NUL, at most width bytes.
std::string RecordFieldText(const char* field, std::size_t width);
std::string UserNoText(const UserRecord& record);
std::string UserIdText(const UserRecord& record);
std::string UserNameText(const UserRecord& record);

// Puts text into a field of width bytes and NUL-fills the rest. The text is cut to width - 1
// bytes, or to limit bytes when that is smaller, without splitting a two-byte GBK character.
void SetFieldText(char* field, std::size_t width, const std::string& text,
                  std::size_t limit = static_cast<std::size_t>(-1));
// The user number is written as given (use only valid numbers); USERID is cut to 6 bytes and
// USERNAME to 64, each at a GBK character boundary.
void SetUserNo(UserRecord* record, const std::string& user_no);
void SetUserId(UserRecord* record, const std::string& user_id);
void SetUserName(UserRecord* record, const std::string& user_name);

// Little-endian 32-bit length fields.
std::uint32_t LoadLength(const std::uint8_t (&field)[4]);
void StoreLength(std::uint8_t (&field)[4], std::uint32_t length);

// The stored lengths, clamped to their fields' widths.
std::size_t UserNoHashLength(const UserRecord& record);
std::size_t CertLength(const UserRecord& record);
std::size_t PrivateKeyLength(const UserRecord& record);
std::size_t HardCertInfoLength(const UserRecord& record);

// The stored bytes of a field (its clamped length).
plat::SecretBytes UserNoHashBytes(const UserRecord& record);
std::string CertBytes(const UserRecord& record);
plat::SecretBytes PrivateKeyBytes(const UserRecord& record);

// Set a field's length and bytes, zero-filling the rest. False, with the record unchanged, when
// the bytes do not fit the field: a certificate over 2048 bytes or a key over 1024 (RSA-2048
// keys are about 1190 bytes) cannot be kept in this record format.
bool SetUserNoHash(UserRecord* record, const plat::SecretBytes& bytes);
bool SetCert(UserRecord* record, const std::string& der);
bool SetPrivateKey(UserRecord* record, const plat::SecretBytes& bytes);

// True when every stored length is within its field's width (a record that could be written).
bool LengthsFitFields(const UserRecord& record);

}  // namespace vexa
