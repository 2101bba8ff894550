// The cipher object against vectors made by other implementations (testdata/README.md), and
// its refusals: unsupported pairs, refused keys, cipher texts it cannot have made.
#include "foundation/quelvix/cipher_object.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/quelvix/cipher_internal.h"
#include "foundation/quelvix/testing/known_answer_file.h"

namespace vexa {
namespace {

using testing::FromHex;
using testing::ReadKnownAnswers;
using testing::ToHex;

const std::string kKey36 = "0123456789abcdefghijklmnopqrstuvwxyz";
const std::string kText = "Now is the time for all good men";

std::string Encrypt(CipherObject& cipher, const std::string& in, int mode) {
  std::string out;
  EXPECT_EQ(CipherEncrypt(&cipher, in, &out, mode), 1);
  return out;
}

TEST(DesOfbTest, MatchesOpenSslKnownAnswers) {
  const auto rows = ReadKnownAnswers("des_ofb8.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    CipherObject cipher(CIPHER_DES, FromHex(row[0]));
    const std::string plain = FromHex(row[1]);
    SCOPED_TRACE("key " + row[0] + ", " + std::to_string(plain.size()) + " bytes");
    EXPECT_EQ(ToHex(Encrypt(cipher, plain, CIPHER_MODE_OFB)), row[2]);

    std::string decrypted = "old content";
    EXPECT_EQ(CipherDecrypt(&cipher, FromHex(row[2]), &decrypted, CIPHER_MODE_OFB),
              static_cast<int>(plain.size()));
    EXPECT_EQ(decrypted, plain);

    std::vector<unsigned char> buffer(plain.begin(), plain.end());
    const int len = static_cast<int>(buffer.size());
    EXPECT_EQ(CipherEncryptBuf(&cipher, buffer.data(), buffer.data(), len, CIPHER_MODE_OFB), len);
    EXPECT_EQ(ToHex(std::string(buffer.begin(), buffer.end())), row[2]);
    EXPECT_EQ(CipherDecryptBuf(&cipher, buffer.data(), buffer.data(), len, CIPHER_MODE_OFB), len);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), plain);
  }
}

TEST(DesOfbTest, EveryCallStartsAfreshFromTheIv) {
  CipherObject cipher(CIPHER_DES, kKey36);
  const std::string first = Encrypt(cipher, kText, CIPHER_MODE_OFB);
  EXPECT_EQ(first.size(), kText.size());
  EXPECT_EQ(Encrypt(cipher, kText, CIPHER_MODE_OFB), first);
  // A shorter text is a prefix of the same stream, whatever was encrypted before.
  EXPECT_EQ(Encrypt(cipher, kText.substr(0, 5), CIPHER_MODE_OFB), first.substr(0, 5));
  EXPECT_EQ(Encrypt(cipher, "", CIPHER_MODE_OFB), "");
}

TEST(DesOfbTest, OnlyTheFirstEightKeyBytesWithoutParityBitsCount) {
  const std::string reference = [] {
    CipherObject cipher(CIPHER_DES, kKey36);
    return Encrypt(cipher, kText, CIPHER_MODE_OFB);
  }();
  std::string longer = kKey36.substr(0, 8) + std::string(40, 'X');  // a 48-byte key
  std::string parity = kKey36;
  for (int i = 0; i < 8; ++i) {
    parity[i] = static_cast<char>(parity[i] ^ 1);
  }
  for (const std::string& key : {longer, parity}) {
    CipherObject cipher(CIPHER_DES, key);
    EXPECT_EQ(Encrypt(cipher, kText, CIPHER_MODE_OFB), reference);
  }
  std::string other = kKey36;
  other[7] = static_cast<char>(other[7] ^ 2);
  CipherObject cipher(CIPHER_DES, other);
  EXPECT_NE(Encrypt(cipher, kText, CIPHER_MODE_OFB), reference);
}

TEST(DesOfbTest, SecretKeyFormAndIvSetting) {
  CipherObject plain_key(CIPHER_DES, kKey36);
  CipherObject secret_key(CIPHER_DES, plat::SecretFrom(kKey36.data(), kKey36.size()));
  const std::string reference = Encrypt(plain_key, kText, CIPHER_MODE_OFB);
  EXPECT_EQ(Encrypt(secret_key, kText, CIPHER_MODE_OFB), reference);

  EXPECT_EQ(secret_key.SetIv("short"), -1);
  EXPECT_EQ(Encrypt(secret_key, kText, CIPHER_MODE_OFB), reference);
  EXPECT_EQ(secret_key.SetIv("otheriv!"), 1);
  EXPECT_NE(Encrypt(secret_key, kText, CIPHER_MODE_OFB), reference);
  EXPECT_EQ(secret_key.SetIv(kCipherDefaultIv), 1);
  EXPECT_EQ(Encrypt(secret_key, kText, CIPHER_MODE_OFB), reference);
}

// Every function must refuse with -1 and leave its output as it was.
void ExpectAllRefused(CipherObject* cipher, int mode) {
  std::string out = "untouched";
  EXPECT_EQ(CipherEncrypt(cipher, kText, &out, mode), -1);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(CipherDecrypt(cipher, std::string(16, 'c'), &out, mode), -1);
  EXPECT_EQ(out, "untouched");
  unsigned char buffer[24] = {1, 2, 3};
  EXPECT_EQ(CipherEncryptBuf(cipher, buffer, buffer, 16, mode), -1);
  EXPECT_EQ(CipherDecryptBuf(cipher, buffer, buffer, 16, mode), -1);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 0);
}

struct UnsupportedCase {
  int alg;
  int mode;
};

class UnsupportedPairTest : public ::testing::TestWithParam<UnsupportedCase> {};

TEST_P(UnsupportedPairTest, EveryFunctionRefuses) {
  CipherObject cipher(GetParam().alg, kKey36);
  ExpectAllRefused(&cipher, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, UnsupportedPairTest,
    ::testing::Values(UnsupportedCase{CIPHER_DES, CIPHER_MODE_CBC},
                      UnsupportedCase{CIPHER_RC5, CIPHER_MODE_OFB},
                      UnsupportedCase{CIPHER_NONE, CIPHER_MODE_OFB},
                      UnsupportedCase{CIPHER_NONE, CIPHER_MODE_CBC},
                      UnsupportedCase{CIPHER_DES, 2}, UnsupportedCase{CIPHER_RC5, 0},
                      UnsupportedCase{999, CIPHER_MODE_OFB}),
    [](const ::testing::TestParamInfo<UnsupportedCase>& param_info) {
      return "Alg" + std::to_string(param_info.param.alg) + "Mode" +
             std::to_string(param_info.param.mode);
    });

TEST(CipherKeyTest, RefusedKeyDropsTheKeyInForce) {
  CipherObject cipher(CIPHER_DES, kKey36);
  ASSERT_TRUE(cipher.HasKey());
  EXPECT_EQ(cipher.SetKey(std::string("7 bytes")), -1);
  EXPECT_FALSE(cipher.HasKey());
  ExpectAllRefused(&cipher, CIPHER_MODE_OFB);
  EXPECT_EQ(cipher.SetKey(kKey36), 1);
  EXPECT_EQ(Encrypt(cipher, "x", CIPHER_MODE_OFB).size(), 1u);

  CipherObject refused_at_birth(CIPHER_DES, std::string("short"));
  ExpectAllRefused(&refused_at_birth, CIPHER_MODE_OFB);
}

TEST(CipherKeyTest, AlgorithmIdsDecideWhatSetKeyTakes) {
  CipherObject none(CIPHER_NONE, std::string());
  EXPECT_EQ(none.SetKey(kKey36), 1);
  EXPECT_FALSE(none.HasKey());
  CipherObject unknown(514, kKey36);
  EXPECT_EQ(unknown.SetKey(kKey36), -1);
  EXPECT_EQ(unknown.GetAlg(), 514);

  CipherObject rc5(CIPHER_RC5, kKey36);
  EXPECT_EQ(rc5.SetKey(std::string(7, 'k')), -1);
  EXPECT_EQ(rc5.SetKey(std::string(129, 'k')), -1);
  EXPECT_EQ(rc5.SetKey(std::string(8, 'k')), 1);
  EXPECT_EQ(rc5.SetKey(std::string(128, 'k')), 1);
}

TEST(CipherKeyTest, ClearScheduleWipesTheArea) {
  CipherObject cipher(CIPHER_DES, kKey36);
  cipher.ClearSchedule();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher.GetSchedule()), kCipherScheduleBytes),
            std::string(kCipherScheduleBytes, '\0'));
  ExpectAllRefused(&cipher, CIPHER_MODE_OFB);
}

TEST(Rc5CbcTest, EngineMatchesPublishedVectors) {
  const auto rows = ReadKnownAnswers("rc5.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u);
    SCOPED_TRACE("rounds " + row[0] + " key " + row[1]);
    const std::string key = FromHex(row[1]);
    const std::string iv = FromHex(row[2]);
    std::string block = FromHex(row[3]);
    alignas(16) unsigned char schedule[kCipherScheduleBytes];
    ASSERT_TRUE(detail::Rc5SetKey(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                                  std::stoi(row[0]), schedule));
    auto* data = reinterpret_cast<unsigned char*>(&block[0]);
    const auto* iv8 = reinterpret_cast<const unsigned char*>(iv.data());
    detail::Rc5CbcEncrypt(schedule, iv8, data, 8);
    EXPECT_EQ(ToHex(block), row[4]);
    detail::Rc5CbcDecrypt(schedule, iv8, data, 8);
    EXPECT_EQ(ToHex(block), row[3]);
  }
}

TEST(Rc5CbcTest, ObjectMatchesSixteenRoundVectors) {
  int checked = 0;
  for (const auto& row : ReadKnownAnswers("rc5.txt")) {
    if (row[0] != "16") {
      continue;
    }
    CipherObject cipher(CIPHER_RC5, FromHex(row[1]));
    ASSERT_EQ(cipher.SetIv(FromHex(row[2])), 1);
    // Eight bytes of text gain a whole block of fill; the first block is the vector's.
    const std::string out = Encrypt(cipher, FromHex(row[3]), CIPHER_MODE_CBC);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(ToHex(out.substr(0, 8)), row[4]);
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

TEST(Rc5CbcTest, RoundTripsEveryLengthInWholeBlocks) {
  CipherObject cipher(CIPHER_RC5, kKey36);
  for (std::size_t len = 0; len <= 33; ++len) {
    const std::string plain = kText.substr(0, len < kText.size() ? len : kText.size()) +
                              std::string(len > kText.size() ? len - kText.size() : 0, '\0');
    const std::string sealed = Encrypt(cipher, plain, CIPHER_MODE_CBC);
    EXPECT_EQ(sealed.size(), (len / 8 + 1) * 8) << len;
    std::string opened;
    EXPECT_EQ(CipherDecrypt(&cipher, sealed, &opened, CIPHER_MODE_CBC), static_cast<int>(len));
    EXPECT_EQ(opened, plain);

    std::vector<unsigned char> buffer(plain.begin(), plain.end());
    buffer.resize(len + 8);
    const int sealed_len = CipherEncryptBuf(&cipher, buffer.data(), buffer.data(),
                                            static_cast<int>(len), CIPHER_MODE_CBC);
    ASSERT_EQ(sealed_len, static_cast<int>(sealed.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + sealed_len), sealed);
    EXPECT_EQ(CipherDecryptBuf(&cipher, buffer.data(), buffer.data(), sealed_len, CIPHER_MODE_CBC),
              static_cast<int>(len));
  }
}

TEST(Rc5CbcTest, RefusesInputsItCannotHaveMade) {
  CipherObject cipher(CIPHER_RC5, kKey36);
  std::string out = "untouched";
  EXPECT_EQ(CipherDecrypt(&cipher, std::string(12, 'c'), &out, CIPHER_MODE_CBC), -1);
  EXPECT_EQ(out, "untouched");
  unsigned char buffer[16] = {};
  EXPECT_EQ(CipherDecryptBuf(&cipher, buffer, buffer, -8, CIPHER_MODE_CBC), -1);
  EXPECT_EQ(CipherEncryptBuf(&cipher, buffer, buffer, -1, CIPHER_MODE_CBC), -1);
  EXPECT_EQ(CipherEncryptBuf(nullptr, buffer, buffer, 8, CIPHER_MODE_CBC), -1);
  EXPECT_EQ(CipherEncrypt(&cipher, kText, nullptr, CIPHER_MODE_CBC), -1);
}

}  // namespace
}  // namespace vexa
