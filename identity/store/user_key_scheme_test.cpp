// The key scheme against the toolkit's primitives applied by hand, the password cut, and the
// record codec's key stream against the cipher run on each record.
#include "identity/store/user_key_scheme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "foundation/quelvix/cipher_object.h"
#include "identity/store/record_codec.h"
#include "identity/store/testing/user_store_fixture.h"

namespace vexa {
namespace testing {
namespace {

// The fixture supplies the store key m_seed, the cipher m_cipher, the Secret helper and the
// reference values CheckValue, PasswordKey, StoredHash and StoredKey that the tests compare the
// scheme's results with.
class UserKeySchemeTest : public UserStoreFixture {};

TEST_F(UserKeySchemeTest, DerivesTheStoredKeysFromNumberAndPassword) {
  // Each derived value is checked against its reference for the same number and password, so a
  // change to any derivation fails here before it can make stored users unreadable.
  const PasswordKeys keys = DerivePasswordKeys("000007", Secret("pass word"), Secret(m_seed));
  EXPECT_EQ(plat::RevealCopy(keys.check_value), CheckValue("000007", "pass word"));
  EXPECT_EQ(plat::RevealCopy(keys.user_key), PasswordKey("000007", "pass word"));
  EXPECT_EQ(plat::RevealCopy(MakeUserNoHash(keys)), StoredHash("000007", "pass word"));
  EXPECT_TRUE(UserNoHashMatches(keys, Secret(StoredHash("000007", "pass word"))));
  // WrapPrivateKey goes through the key-protection key, so this check also covers the
  // key-protection label and DesOfb8, not only K1.
  EXPECT_EQ(plat::RevealCopy(WrapPrivateKey(keys.user_key, Secret(m_seed), UserKey())),
            StoredKey("000007", "pass word", plat::RevealCopy(UserKey())));
  // Unwrapping the reference stored key must give back the fixture's DER byte for byte.
  EXPECT_EQ(UnwrapPrivateKey(keys.user_key, Secret(m_seed),
                             Secret(StoredKey("000007", "pass word",
                                              plat::RevealCopy(UserKey())))),
            UserKey());
}

// Every case keeps the record's stored value for "secret" under 000007 and changes one thing.
TEST_F(UserKeySchemeTest, RefusesOtherPasswordsNumbersAndStoredValues) {
  const std::string stored = StoredHash("000007", "secret");
  struct Case {
    const char* name;
    std::string user_no;
    std::string password;
    std::string stored;
  };
  // The empty password still derives keys, with S the number alone, and must not match. The 15-
  // and 17-byte stored values hit the length-16 rule. The last case flips only the low bit of the
  // first byte.
  const Case cases[] = {
      {"other password", "000007", "secreT", stored},
      {"other number", "000008", "secret", stored},
      {"empty password", "000007", "", stored},
      {"short stored value", "000007", "secret", stored.substr(0, 15)},
      {"long stored value", "000007", "secret", stored + "x"},
      {"one bit changed", "000007", "secret", std::string(1, stored[0] ^ 1) + stored.substr(1)},
  };
  for (const Case& c : cases) {
    const PasswordKeys keys =
        DerivePasswordKeys(c.user_no, Secret(c.password), Secret(m_seed));
    EXPECT_FALSE(UserNoHashMatches(keys, Secret(c.stored))) << c.name;
  }
}

// Typed text and the bytes the keys must see. Fifteen 'p' plus a two-byte character is 17 bytes,
// and the cut keeps only the character's first byte. Twenty 'q' become sixteen. An embedded NUL
// ends the text at "abc". Empty stays empty.
TEST_F(UserKeySchemeTest, PasswordsKeepExactlyTheirFirstSixteenBytes) {
  // The cut may split a GBK character: stored keys were made from the cut bytes.
  const std::string sixteen = std::string(15, 'p') + "\xD5";
  struct Case {
    std::string typed;
    std::string used;
  };
  const Case cases[] = {
      {std::string(15, 'p') + "张三", sixteen},
      {std::string(20, 'q'), std::string(16, 'q')},
      {std::string("abc\0def", 7), "abc"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::RevealCopy(PasswordText(Secret(c.typed))), c.used);
    const PasswordKeys keys = DerivePasswordKeys("000001", Secret(c.typed), Secret(m_seed));
    // The key must equal the reference made from the cut text, so DerivePasswordKeys uses
    // PasswordText's bytes and not the typed ones.
    EXPECT_EQ(plat::RevealCopy(keys.user_key), PasswordKey("000001", c.used));
  }
}

TEST_F(UserKeySchemeTest, KeyStreamGivesWhatTheCipherGivesForEveryRecord) {
  // Records of the user store and of the configuration store, with random contents (the seed is
  // printed for a replay).
  const unsigned seed = std::random_device{}();
  // The trace attaches the seed to every failure in this scope, so fixing seed to that value
  // replays the same records.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // One size for each store's records, eight random records each.
  for (std::size_t size : {std::size_t{3720}, std::size_t{45}}) {
    RecordCodec codec(m_cipher.get(), size);
    for (int round = 0; round < 8; ++round) {
      std::string record(size, '\0');
      for (char& c : record) {
        // The cast keeps the low 8 bits of each 32-bit draw.
        c = static_cast<char>(random());
      }
      std::string expected;
      // The reference is the cipher encrypting the whole record in OFB mode in one call. The codec
      // must produce the same bytes, and decrypting must restore the record.
      ASSERT_EQ(1, CipherEncrypt(m_cipher.get(), record, &expected, CIPHER_MODE_OFB));
      std::string coded = record;
      ASSERT_TRUE(codec.EncryptRecord(&coded[0]));
      EXPECT_EQ(coded, expected) << size;
      ASSERT_TRUE(codec.DecryptRecord(&coded[0]));
      EXPECT_EQ(coded, record) << size;
    }
  }
}

// A null cipher and a DES cipher built from a five-byte key must each make both calls return false
// and leave all 45 bytes as they were.
TEST_F(UserKeySchemeTest, CodecWithoutAKeyedCipherTouchesNothing) {
  CipherObject unkeyed(CIPHER_DES, std::string("short"));
  for (CipherObject* cipher : {static_cast<CipherObject*>(nullptr), &unkeyed}) {
    RecordCodec codec(cipher, 45);
    std::string record(45, 'r');
    EXPECT_FALSE(codec.EncryptRecord(&record[0]));
    EXPECT_FALSE(codec.DecryptRecord(&record[0]));
    EXPECT_EQ(record, std::string(45, 'r'));
  }
}

}  // namespace
}  // namespace testing
}  // namespace vexa
