// HMAC-MD5, HMAC-SHA-1 and MD5 against RFC 2202, RFC 1321 and OpenSSL's command line, and the
// engine failing loudly instead of returning an empty MAC.
#include "foundation/quelvix/digest.h"

#include <string>

#include <openssl/err.h>
#include <gtest/gtest.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/hmac_internal.h"
#include "foundation/quelvix/hmac_key.h"
#include "foundation/quelvix/testing/known_answer_file.h"

namespace vexa {
namespace {

using testing::FromHex;
using testing::ToHex;

TEST(HmacTest, MatchesKnownAnswersInBothForms) {
  for (const char* file : {"hmac.txt", "hmac_empty.txt"}) {
    const auto rows = testing::ReadKnownAnswers(file);
    ASSERT_FALSE(rows.empty()) << file;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 4u);
      SCOPED_TRACE(std::string(file) + ": " + row[0] + " key " + row[1]);
      const std::string key = FromHex(row[1]);
      const std::string data = FromHex(row[2]);
      const bool md5 = row[0] == "MD5";
      const std::string mac = md5 ? HmacMd5(key, data) : HmacSha1(key, data);
      EXPECT_EQ(ToHex(mac), row[3]);
      const plat::SecretBytes secret_key = plat::SecretFrom(key.data(), key.size());
      const plat::SecretBytes secret_data = plat::SecretFrom(data.data(), data.size());
      const plat::SecretBytes secret_mac =
          md5 ? HmacMd5(secret_key, secret_data) : HmacSha1(secret_key, secret_data);
      EXPECT_EQ(ToHex(plat::RevealCopy(secret_mac)), row[3]);
    }
  }
}

// A kept key starts every message from the key's states again: each of several messages in a row
// gets the MAC a fresh key gives it, and a cleared key refuses work.
TEST(HmacKeyTest, OneKeyServesManyMessagesUntilCleared) {
  const auto rows = testing::ReadKnownAnswers("hmac.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0] + " key " + row[1]);
    const std::string key = FromHex(row[1]);
    const std::string data = FromHex(row[2]);
    const bool md5 = row[0] == "MD5";
    HmacKey kept(md5 ? HmacDigest::Md5 : HmacDigest::Sha1,
                 plat::SecretFrom(key.data(), key.size()));
    const plat::SecretBytes message = plat::SecretFrom(data.data(), data.size());
    const std::string empty_mac = md5 ? HmacMd5(key, "") : HmacSha1(key, "");
    EXPECT_EQ(kept.size(), md5 ? 16u : 20u);
    EXPECT_EQ(ToHex(plat::RevealCopy(kept.Mac(message))), row[3]);
    EXPECT_EQ(ToHex(plat::RevealCopy(kept.Mac(plat::SecretBytes()))), ToHex(empty_mac));
    EXPECT_EQ(ToHex(plat::RevealCopy(kept.Mac(message))), row[3]);
    kept.Clear();
    EXPECT_FALSE(kept.HasKey());
    EXPECT_THROW(kept.Mac(message), CAppException);
  }
}

TEST(HmacTest, BytesAfterANulCount) {
  const std::string with_nul("key\0tail", 8);
  EXPECT_NE(HmacMd5(with_nul, "data"), HmacMd5("key", "data"));
  EXPECT_NE(HmacSha1("key", std::string("da\0ta", 5)), HmacSha1("key", "da"));
}

TEST(HmacTest, EngineFailureThrowsAndLeavesNoStaleError) {
  try {
    detail::Hmac mac("NO-SUCH-DIGEST", nullptr, 0);
    FAIL() << "an unknown digest was accepted";
  } catch (const CAppException& e) {
    EXPECT_EQ(e.GetMsg().rfind("err hmac NO-SUCH-DIGEST", 0), 0u) << e.GetMsg();
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Md5DigestTest, MatchesTheRfc1321Suite) {
  const auto rows = testing::ReadKnownAnswers("md5.txt");
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& row : rows) {
    const std::string data = FromHex(row[0]);
    unsigned char out[16] = {};
    Md5Digest(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
              out);
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(out), 16)), row[1]) << row[0];
  }
}

TEST(Md5DigestTest, NegativeLengthThrows) {
  unsigned char out[16] = {};
  EXPECT_THROW(Md5Digest(out, -1, out), CAppException);
}

}  // namespace
}  // namespace vexa
