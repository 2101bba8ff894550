// The plain user record: the struct against a record written byte by byte from the layout, user
// numbers, text cuts and the clamping of stored lengths.
#include "identity/store/user_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vexa {
namespace {

UserRecord FromBytes(const std::string& bytes) {
  UserRecord record;
  EXPECT_EQ(bytes.size(), sizeof(record));
  std::memcpy(&record, bytes.data(), sizeof(record));
  return record;
}

std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(value >> (8 * i));
  }
  return bytes;
}

// Each field is written at the offset the header documents rather than through the struct, so a
// member that moves or changes width makes a read here come back wrong.
TEST(UserRecordTest, ReadsEveryFieldAtItsStoredOffset) {
  std::string bytes(3720, '\0');
  bytes.replace(0, 6, "000042");
  bytes.replace(7, 6, "123456");
  bytes.replace(14, 4, "张三");
  bytes.replace(80, 4, Le32(16));
  bytes.replace(84, 16, std::string(16, 'h'));
  bytes.replace(340, 4, Le32(3));
  bytes.replace(344, 3, "crt");
  bytes.replace(2392, 4, Le32(2));
  bytes.replace(2396, 2, "pk");
  bytes[3420] = '1';
  bytes.replace(3424, 4, Le32(1));
  bytes[3428] = 'x';
  bytes[3684] = '1';
  bytes[3685] = 'e';
  // EXT is 33 bytes from 3685, so 3717 is EXT[32], its last byte, directly before FLAG at 3718.
  bytes[3717] = 'f';
  bytes[3718] = '1';
  const UserRecord record = FromBytes(bytes);

  EXPECT_EQ(UserNoText(record), "000042");
  EXPECT_EQ(UserIdText(record), "123456");
  EXPECT_EQ(UserNameText(record), "张三");
  EXPECT_EQ(plat::RevealCopy(UserNoHashBytes(record)), std::string(16, 'h'));
  EXPECT_EQ(CertBytes(record), "crt");
  EXPECT_EQ(plat::RevealCopy(PrivateKeyBytes(record)), "pk");
  EXPECT_EQ(record.SOFTCERTVALIDFLAG, '1');
  // HARDCERTINFO has no bytes helper, so its clamped length and first byte are checked directly.
  EXPECT_EQ(HardCertInfoLength(record), 1u);
  EXPECT_EQ(record.HARDCERTINFO[0], 'x');
  EXPECT_EQ(record.HARDCERTVALIDFLAG, '1');
  EXPECT_EQ(record.EXT[0], 'e');
  EXPECT_EQ(record.EXT[32], 'f');
  EXPECT_TRUE(IsLiveRecord(record));
}

// The key field is first filled with 0xAA, so the zeros past the new key show that the setter
// cleared the old bytes and did not just leave them.
TEST(UserRecordTest, WritesLengthsLittleEndianAndZeroFillsTheRest) {
  UserRecord record{};
  std::memset(record.PRVKEY, 0xAA, sizeof(record.PRVKEY));
  // 0x102 is 258 bytes: the length field should read 02 01 00 00, key bytes 0 to 0x101 are 0x55,
  // and every byte from 0x102 up to 1023 is zero.
  ASSERT_TRUE(SetPrivateKey(&record, plat::SecretBytes(0x102, 0x55)));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  EXPECT_EQ(bytes[2392], 0x02);
  EXPECT_EQ(bytes[2393], 0x01);
  EXPECT_EQ(bytes[2394], 0x00);
  EXPECT_EQ(bytes[2396 + 0x101], 0x55);
  EXPECT_EQ(bytes[2396 + 0x102], 0x00);
  EXPECT_EQ(bytes[2396 + 1023], 0x00);
}

// Each USERNO field is tested as text, then as a live and as a deleted record, because both record
// states count only with a valid number.
TEST(UserRecordTest, UserNumbersAreExactlySixAsciiDigits) {
  struct Case {
    std::string field;  // the 7 bytes of USERNO
    bool valid;
  };
  // "0000001" fails because its seventh byte is not the NUL; the last case has non-ASCII bytes
  // where digits belong.
  const Case cases[] = {
      {std::string("000001\0", 7), true},     {std::string("999999\0", 7), true},
      {std::string("00001\0\0", 7), false},   {std::string("0000001", 7), false},
      {std::string("00000a\0", 7), false},    {std::string("..\0\0\0\0\0", 7), false},
      {std::string("\0\0\0\0\0\0\0", 7), false}, {std::string("12 456\0", 7), false},
      {std::string("-12345\0", 7), false},    {std::string("\xA3\xB1" "2345\0", 7), false},
  };
  for (const Case& c : cases) {
    UserRecord record{};
    std::memcpy(record.USERNO, c.field.data(), 7);
    record.FLAG = '1';
    EXPECT_EQ(IsValidUserNo(record.USERNO), c.valid) << c.field;
    EXPECT_EQ(IsLiveRecord(record), c.valid) << c.field;
    record.FLAG = '0';
    EXPECT_EQ(IsDeletedRecord(record), c.valid) << c.field;
  }
  // The string overload rejects seven characters outright; written into the 7-byte field,
  // "1234567" would be cut to another user's "123456".
  EXPECT_TRUE(IsValidUserNo(std::string("123456")));
  EXPECT_FALSE(IsValidUserNo(std::string("1234567")));
  EXPECT_FALSE(IsValidUserNo(std::string("..")));
}

TEST(UserRecordTest, NamesAreCutAtACharacterBoundary) {
  struct Case {
    std::string name;
    std::string stored;
  };
  const std::string han = "张";  // two bytes
  // USERNAME is 66 bytes but holds at most 64: 63 'a' plus a two-byte character is 65 bytes, and
  // cutting at 64 would split the character, so it is dropped; 62 'a' plus the character is
  // exactly 64 and is kept.
  const Case cases[] = {
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(70, 'a'), std::string(64, 'a')},
      {std::string(63, 'a') + han, std::string(63, 'a')},
      {std::string(62, 'a') + han + "b", std::string(62, 'a') + han},
  };
  for (const Case& c : cases) {
    UserRecord record{};
    // Prefilling with 'z' shows the rest of the field is NUL-filled, down to its last byte, 65.
    std::memset(record.USERNAME, 'z', sizeof(record.USERNAME));
    SetUserName(&record, c.name);
    EXPECT_EQ(UserNameText(record), c.stored);
    EXPECT_EQ(record.USERNAME[65], '\0');
  }
  UserRecord record{};
  SetUserId(&record, "1234567");
  EXPECT_EQ(UserIdText(record), "123456");
}

// Each stored length is over its field, so each is clamped to the field's width, and CertBytes
// returns 2048 bytes, not 5000; LengthsFitFields still reports the record as unfit to write.
TEST(UserRecordTest, StoredLengthsAreClampedToTheirFields) {
  UserRecord record{};
  StoreLength(record.USERNOHASH_LEN, 0xFFFFFFFF);
  StoreLength(record.CERT_LEN, 5000);
  StoreLength(record.PRVKEY_LEN, 1025);
  StoreLength(record.HARDCERTINFO_LEN, 0x80000000);
  EXPECT_EQ(UserNoHashLength(record), 256u);
  EXPECT_EQ(CertLength(record), 2048u);
  EXPECT_EQ(PrivateKeyLength(record), 1024u);
  EXPECT_EQ(HardCertInfoLength(record), 256u);
  EXPECT_EQ(CertBytes(record).size(), 2048u);
  EXPECT_FALSE(LengthsFitFields(record));
  // A text field without its NUL is read to its width, never past it.
  std::memset(record.USERID, '7', sizeof(record.USERID));
  // All seven bytes come back, one more than SetUserId would ever store.
  EXPECT_EQ(UserIdText(record), "7777777");
}

TEST(UserRecordTest, BytesThatDoNotFitAreRefusedAndChangeNothing) {
  UserRecord record{};
  ASSERT_TRUE(SetPrivateKey(&record, plat::SecretBytes(600, 1)));
  // 2048 bytes exactly fills the certificate field and is accepted.
  ASSERT_TRUE(SetCert(&record, std::string(2048, 'c')));
  // An RSA-2048 private key is about 1190 bytes of DER.
  EXPECT_FALSE(SetPrivateKey(&record, plat::SecretBytes(1190, 2)));
  EXPECT_FALSE(SetCert(&record, std::string(2049, 'd')));
  EXPECT_FALSE(SetUserNoHash(&record, plat::SecretBytes(257, 3)));
  // The refused sets changed nothing: the 600-byte key and its first byte remain.
  EXPECT_EQ(PrivateKeyLength(record), 600u);
  EXPECT_EQ(record.PRVKEY[0], 1);
  EXPECT_EQ(CertBytes(record), std::string(2048, 'c'));
  EXPECT_TRUE(LengthsFitFields(record));
}

}  // namespace
}  // namespace vexa
