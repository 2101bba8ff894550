// Field access of the plain user record: texts, user numbers and clamped lengths.
#include "identity/store/user_record.h"

#include <algorithm>
#include <cstring>

#include "platform/text/gbk.h"

namespace vexa {
namespace {

// Writes the length, copies n bytes and wipes the rest of the field, so no byte of an older,
// longer value remains. Callers ensure n <= N. For a 16-byte hash, N - 16 bytes are wiped.
template <std::size_t N>
void StoreBytes(std::uint8_t (&length)[4], std::uint8_t (&field)[N], const std::uint8_t* data,
                std::size_t n) {
  StoreLength(length, static_cast<std::uint32_t>(n));
  // An empty value may come with a null data pointer, which memcpy must not get even with a zero
  // count.
  if (n > 0) {
    std::memcpy(field, data, n);
  }
  plat::SecureWipe(field + n, N - n);
}

// Caps a stored length at the field width, so a stored 5000 for a 16-byte field reads as 16 and
// readers never go past the field.
std::size_t Clamp(const std::uint8_t (&length)[4], std::size_t width) {
  return std::min<std::size_t>(LoadLength(length), width);
}

}  // namespace

ScopedUserRecord::~ScopedUserRecord() { plat::SecureWipe(&m_record, sizeof(m_record)); }

void ClearUserRecord(UserRecord* record) { plat::SecureWipe(record, sizeof(*record)); }

// True for exactly kUserNoChars ASCII digits followed by a NUL. The width must leave room for that
// NUL, and bytes after it are not checked.
bool IsValidUserNo(const char* text, std::size_t width) {
  if (text == nullptr || width < kUserNoChars + 1) {
    return false;
  }
  for (std::size_t i = 0; i < kUserNoChars; ++i) {
    // Bytes of 0x80 and above fail here whether char is signed or not.
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return text[kUserNoChars] == '\0';
}

// The size must be exactly kUserNoChars, and c_str supplies the terminating NUL counted in the
// width. So ".." fails.
bool IsValidUserNo(const std::string& text) {
  return text.size() == kUserNoChars && IsValidUserNo(text.c_str(), text.size() + 1);
}

bool IsLiveRecord(const UserRecord& record) {
  return record.FLAG == kRecordLive && IsValidUserNo(record.USERNO);
}

bool IsDeletedRecord(const UserRecord& record) {
  return record.FLAG == kRecordDeleted && IsValidUserNo(record.USERNO);
}

// Returns the text up to the first NUL, or the whole width when there is none. For example
// "abc\0def" gives "abc".
std::string RecordFieldText(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  const std::size_t length =
      nul == nullptr ? width : static_cast<std::size_t>(static_cast<const char*>(nul) - field);
  return std::string(field, length);
}

std::string UserNoText(const UserRecord& record) {
  return RecordFieldText(record.USERNO, sizeof(record.USERNO));
}
std::string UserIdText(const UserRecord& record) {
  return RecordFieldText(record.USERID, sizeof(record.USERID));
}
std::string UserNameText(const UserRecord& record) {
  return RecordFieldText(record.USERNAME, sizeof(record.USERNAME));
}

// The text is cut by GbkCut to the smaller of width - 1 and limit, then the rest is zero-filled.
// At least one NUL therefore ends the field, and nothing of an older text remains.
void SetFieldText(char* field, std::size_t width, const std::string& text, std::size_t limit) {
  if (width == 0) {
    return;
  }
  const std::string cut = plat::GbkCut(text, std::min(width - 1, limit));
  std::memcpy(field, cut.data(), cut.size());
  std::memset(field + cut.size(), 0, width - cut.size());
}

void SetUserNo(UserRecord* record, const std::string& user_no) {
  SetFieldText(record->USERNO, sizeof(record->USERNO), user_no);
}
void SetUserId(UserRecord* record, const std::string& user_id) {
  SetFieldText(record->USERID, sizeof(record->USERID), user_id, kUserIdTextBytes);
}
void SetUserName(UserRecord* record, const std::string& user_name) {
  SetFieldText(record->USERNAME, sizeof(record->USERNAME), user_name, kUserNameTextBytes);
}

// Reads four little-endian bytes, so 10 01 00 00 gives 0x110, which is 272.
std::uint32_t LoadLength(const std::uint8_t (&field)[4]) {
  return static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
         static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
}

// This is the inverse of LoadLength: the least significant byte goes first.
void StoreLength(std::uint8_t (&field)[4], std::uint32_t length) {
  field[0] = static_cast<std::uint8_t>(length);
  field[1] = static_cast<std::uint8_t>(length >> 8);
  field[2] = static_cast<std::uint8_t>(length >> 16);
  field[3] = static_cast<std::uint8_t>(length >> 24);
}

std::size_t UserNoHashLength(const UserRecord& record) {
  return Clamp(record.USERNOHASH_LEN, sizeof(record.USERNOHASH));
}
std::size_t CertLength(const UserRecord& record) {
  return Clamp(record.CERT_LEN, sizeof(record.CERT));
}
std::size_t PrivateKeyLength(const UserRecord& record) {
  return Clamp(record.PRVKEY_LEN, sizeof(record.PRVKEY));
}
std::size_t HardCertInfoLength(const UserRecord& record) {
  return Clamp(record.HARDCERTINFO_LEN, sizeof(record.HARDCERTINFO));
}

// These readers use the clamped lengths, so an oversized stored length yields at most the field's
// bytes.
plat::SecretBytes UserNoHashBytes(const UserRecord& record) {
  return plat::SecretFrom(record.USERNOHASH, UserNoHashLength(record));
}
std::string CertBytes(const UserRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.CERT), CertLength(record));
}
plat::SecretBytes PrivateKeyBytes(const UserRecord& record) {
  return plat::SecretFrom(record.PRVKEY, PrivateKeyLength(record));
}

// A value longer than the field is refused before anything is written, so a false return leaves
// the record as it was.
bool SetUserNoHash(UserRecord* record, const plat::SecretBytes& bytes) {
  if (bytes.size() > sizeof(record->USERNOHASH)) {
    return false;
  }
  StoreBytes(record->USERNOHASH_LEN, record->USERNOHASH, bytes.data(), bytes.size());
  return true;
}

bool SetCert(UserRecord* record, const std::string& der) {
  if (der.size() > sizeof(record->CERT)) {
    return false;
  }
  StoreBytes(record->CERT_LEN, record->CERT, reinterpret_cast<const std::uint8_t*>(der.data()),
             der.size());
  return true;
}

bool SetPrivateKey(UserRecord* record, const plat::SecretBytes& bytes) {
  if (bytes.size() > sizeof(record->PRVKEY)) {
    return false;
  }
  StoreBytes(record->PRVKEY_LEN, record->PRVKEY, bytes.data(), bytes.size());
  return true;
}

// This checks the raw stored lengths, so it catches any length that the clamped readers would
// silently shorten.
bool LengthsFitFields(const UserRecord& record) {
  return LoadLength(record.USERNOHASH_LEN) <= sizeof(record.USERNOHASH) &&
         LoadLength(record.CERT_LEN) <= sizeof(record.CERT) &&
         LoadLength(record.PRVKEY_LEN) <= sizeof(record.PRVKEY) &&
         LoadLength(record.HARDCERTINFO_LEN) <= sizeof(record.HARDCERTINFO);
}

}  // namespace vexa
