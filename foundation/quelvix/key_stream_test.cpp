// The reusable key stream gives what the cipher gives, for every record it covers.
#include "foundation/quelvix/key_stream.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/quelvix/testing/known_answer_file.h"

namespace vexa {
namespace {

using testing::FromHex;
using testing::ToHex;

constexpr std::size_t kRecordBytes = 3720;

std::vector<unsigned char> Record(unsigned seed) {
  std::vector<unsigned char> record(kRecordBytes);
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<unsigned char>(i * 31 + seed);
  }
  return record;
}

TEST(KeyStreamTest, XorEqualsTheCipherForManyRecords) {
  CipherObject cipher(CIPHER_DES, std::string("0123456789abcdefghijklmnopqrstuvwxyz"));
  KeyStream stream(&cipher, kRecordBytes);
  ASSERT_TRUE(stream.IsValid());
  ASSERT_EQ(stream.size(), kRecordBytes);
  for (unsigned seed : {0u, 1u, 77u}) {
    const std::vector<unsigned char> record = Record(seed);
    std::vector<unsigned char> expected(kRecordBytes);
    ASSERT_EQ(CipherEncryptBuf(&cipher, record.data(), expected.data(), kRecordBytes,
                               CIPHER_MODE_OFB),
              static_cast<int>(kRecordBytes));
    std::vector<unsigned char> got = record;
    EXPECT_EQ(stream.Apply(got.data(), got.data(), got.size()), static_cast<int>(kRecordBytes));
    EXPECT_EQ(got, expected);
    // A shorter field is the same stream's prefix.
    EXPECT_EQ(stream.Apply(record.data(), got.data(), 100), 100);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, expected.begin()));
    // A field inside the record, and the record's last byte, decrypted alone.
    for (std::size_t offset : {std::size_t{14}, kRecordBytes - 1}) {
      const std::size_t length = std::min<std::size_t>(66, kRecordBytes - offset);
      std::vector<unsigned char> field(record.begin() + offset,
                                       record.begin() + offset + length);
      EXPECT_EQ(stream.ApplyAt(offset, field.data(), field.data(), length),
                static_cast<int>(length));
      EXPECT_TRUE(std::equal(field.begin(), field.end(), expected.begin() + offset));
    }
  }
}

TEST(KeyStreamTest, MatchesTheOpenSslRecordVector) {
  for (const auto& row : testing::ReadKnownAnswers("des_ofb8.txt")) {
    const std::string plain = FromHex(row[1]);
    if (plain.size() != kRecordBytes) {
      continue;
    }
    CipherObject cipher(CIPHER_DES, FromHex(row[0]));
    KeyStream stream(&cipher, kRecordBytes);
    std::string sealed(plain.size(), '\0');
    ASSERT_EQ(stream.Apply(reinterpret_cast<const unsigned char*>(plain.data()),
                           reinterpret_cast<unsigned char*>(&sealed[0]), plain.size()),
              static_cast<int>(kRecordBytes));
    EXPECT_EQ(ToHex(sealed), row[2]);
    return;
  }
  FAIL() << "no record-sized vector in des_ofb8.txt";
}

TEST(KeyStreamTest, RefusesWhatItDoesNotCover) {
  CipherObject cipher(CIPHER_DES, std::string("0123456789abcdef"));
  KeyStream stream(&cipher, 16);
  unsigned char buffer[17] = {};
  EXPECT_EQ(stream.Apply(buffer, buffer, 17), -1);
  EXPECT_EQ(buffer[0], 0);
  // Past the stream's end, also where offset + length would wrap around.
  EXPECT_EQ(stream.ApplyAt(16, buffer, buffer, 1), -1);
  EXPECT_EQ(stream.ApplyAt(17, buffer, buffer, 0), -1);
  EXPECT_EQ(stream.ApplyAt(8, buffer, buffer, static_cast<std::size_t>(-4)), -1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(stream.ApplyAt(16, buffer, buffer, 0), 0);

  // The stream is a copy: rekeying the cipher leaves it as made.
  std::vector<unsigned char> before(16, 0);
  stream.Apply(before.data(), before.data(), 16);
  cipher.SetKey(std::string("another key"));
  std::vector<unsigned char> after(16, 0);
  stream.Apply(after.data(), after.data(), 16);
  EXPECT_EQ(before, after);

  stream.Clear();
  EXPECT_FALSE(stream.IsValid());
  EXPECT_EQ(stream.Apply(buffer, buffer, 0), -1);

  CipherObject rc5(CIPHER_RC5, std::string("0123456789abcdef"));
  CipherObject keyless(CIPHER_DES, std::string("short"));
  EXPECT_FALSE(KeyStream(&rc5, 8).IsValid());
  EXPECT_FALSE(KeyStream(&keyless, 8).IsValid());
  EXPECT_FALSE(KeyStream(nullptr, 8).IsValid());
}

}  // namespace
}  // namespace vexa
