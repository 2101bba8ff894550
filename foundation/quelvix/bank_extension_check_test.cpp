// Tests of CheckBankExtension over records built here and encoded with OpenSSL's Base64 encoder,
// one table row per rule of the ordered check.
#include "foundation/quelvix/bank_extension_check.h"

#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace vexa {
namespace {

const char kMd5Text[] = "Quelvix user 123456";
const char kSha1Text[] = "0000000000000001";

std::string DigestPrefix(const EVP_MD* type, const char* text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(1, EVP_Digest(text, std::char_traits<char>::length(text), digest, &size, type,
                          nullptr));
  return std::string(reinterpret_cast<const char*>(digest), 4);
}

// The 48-byte record: kind, two code bytes, MD5 and SHA-1 prefixes, "%" fill.
std::string Record(char kind, unsigned char code_high, unsigned char code_low) {
  std::string record;
  record += kind;
  record += static_cast<char>(code_high);
  record += static_cast<char>(code_low);
  record += DigestPrefix(EVP_md5(), kMd5Text);
  record += DigestPrefix(EVP_sha1(), kSha1Text);
  record.append(37, '%');
  return record;
}

std::string Base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

struct Case {
  const char* what;
  std::string value;
  const char* code;
  const char* md5_text;
  const char* sha1_text;
  const char* kind;
  int expected;
};

TEST(BankExtensionCheckTest, AppliesTheRulesInOrder) {
  const std::string kind_a = Base64(Record('A', 0x12, 0x34));
  const std::string kind_b = Base64(Record('B', 0x12, 0x34));
  std::string broken_fill = Record('A', 0x12, 0x34);
  broken_fill[47] = '&';
  std::string b_broken = Record('B', 0xFF, 0xFF);
  b_broken.replace(3, 45, std::string(45, '\0'));
  ASSERT_EQ(64u, kind_a.size());

  const Case cases[] = {
      {"everything matches", kind_a, "1234", kMd5Text, kSha1Text, "A", 0},
      {"nothing requested", kind_a, nullptr, nullptr, nullptr, nullptr, 0},
      {"empty texts are not tested", kind_a, "", "", "", nullptr, 0},
      {"judged on the first 64 characters", kind_a + "!!!! trailing text", "1234", kMd5Text,
       kSha1Text, "A", 0},
      {"63 characters", kind_a.substr(0, 63), nullptr, nullptr, nullptr, nullptr, -9},
      {"empty value", "", nullptr, nullptr, nullptr, nullptr, -9},
      {"47 bytes (padding inside the 64 characters)", Base64(Record('A', 0x12, 0x34).substr(0, 47)),
       nullptr, nullptr, nullptr, nullptr, -9},
      {"characters outside the alphabet", std::string(64, '*'), nullptr, nullptr, nullptr,
       nullptr, -9},
      // Kind "B" stops after the code test.
      {"kind B without code", Base64(b_broken), nullptr, "x", "xy", "B", 0},
      {"kind B with its code", kind_b, "1234", "x", "xy", "B", 0},
      {"kind B with another code", kind_b, "1235", nullptr, nullptr, "B", 2},
      {"kind B with a short code", kind_b, "123", nullptr, nullptr, "B", -2},
      {"kind A against a B record", kind_b, nullptr, nullptr, nullptr, "A", 1},
      {"two letters", kind_a, nullptr, nullptr, nullptr, "AB", -1},
      {"empty kind", kind_a, nullptr, nullptr, nullptr, "", -1},
      // A letter that differs from the record answers 1 before the A/B test.
      {"kind C against an A record", kind_a, nullptr, nullptr, nullptr, "C", 1},
      {"kind C against a C record", Base64(Record('C', 0x12, 0x34)), nullptr, nullptr, nullptr,
       "C", -1},
      {"code differs", kind_a, "4321", nullptr, nullptr, nullptr, 2},
      {"code of three digits", kind_a, "123", nullptr, nullptr, nullptr, -2},
      {"code of five digits", kind_a, "12345", nullptr, nullptr, nullptr, -2},
      // The nibble 10 is shown as ":"; above 10 the record is refused.
      {"nibble 10", Base64(Record('A', 0x1A, 0x34)), "1:34", nullptr, nullptr, nullptr, 0},
      {"nibble 10 against digits", Base64(Record('A', 0x1A, 0x34)), "1034", nullptr, nullptr,
       nullptr, 2},
      {"nibble 11", Base64(Record('A', 0x1B, 0x34)), "1234", nullptr, nullptr, nullptr, -2},
      {"MD5 prefix differs", kind_a, "1234", "another text", kSha1Text, "A", 3},
      {"SHA-1 text of one character", kind_a, "1234", kMd5Text, "0", "A", -4},
      {"SHA-1 prefix differs", kind_a, "1234", kMd5Text, "another text", "A", 4},
      {"fill broken", Base64(broken_fill), nullptr, nullptr, nullptr, nullptr, 5},
      {"fill broken after matching texts", Base64(broken_fill), "1234", kMd5Text, kSha1Text, "A",
       5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected,
              CheckBankExtension(c.value.c_str(), c.code, c.md5_text, c.sha1_text, c.kind))
        << c.what;
  }
  EXPECT_EQ(-9, CheckBankExtension(nullptr, "1234", kMd5Text, kSha1Text, "A"));
}

}  // namespace
}  // namespace vexa
