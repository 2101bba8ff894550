// Validity days read from a certificate's DER alone must be exactly what the certificate object
// reads, for every certificate the command line made (UTCTime and GeneralizedTime, years on both
// sides of 2050), and a damaged DER must read as nothing rather than as some date.
#include "identity/store/cert_validity.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"

namespace vexa {
namespace {

const char* const kCertificates[] = {
    "user.der",          "utf8.der",          "ca.der",
    "chain/root.der",    "chain/leaf.der",    "chain/leaf_0615.der",
    "identity/wang.der", "identity/big.der",  "identity/expired.der",
};

TEST(CertValidityTest, DaysFromTheDerMatchTheCertificateObject) {
  for (const char* name : kCertificates) {
    const std::string der = testing::CertFile(name);
    const CertObject cert(der);
    ASSERT_TRUE(cert.IsLoaded()) << name;
    std::string begin;
    std::string end;
    ASSERT_TRUE(ReadValidityDays(der, &begin, &end)) << name;
    EXPECT_EQ(cert.GetField("beginDate", ""), begin) << name;
    EXPECT_EQ(cert.GetField("endDate", ""), end) << name;
    for (const std::string& today :
         {begin, end, std::string("20240601"), std::string("19991231")}) {
      EXPECT_EQ(CertValidOnDay(cert, today), CertDerValidOnDay(der, today)) << name << today;
    }
  }
  // utf8.der ends at the UTCTime 491231235959Z: the year 2049.
  std::string begin;
  std::string end;
  ASSERT_TRUE(ReadValidityDays(testing::CertFile("utf8.der"), &begin, &end));
  EXPECT_EQ("19991231", begin);
  EXPECT_EQ("20491231", end);
}

TEST(CertValidityTest, DamagedDerReadsAsNoDate) {
  const std::string der = testing::CertFile("identity/wang.der");
  std::string begin;
  std::string end;
  // Every cut: the lengths then run past the data.
  for (std::size_t length = 0; length < 200; ++length) {
    EXPECT_FALSE(ReadValidityDays(der.substr(0, length), &begin, &end)) << length;
  }
  std::string garbled = der;
  garbled[0] = 0x31;  // a SET, not a SEQUENCE
  EXPECT_FALSE(ReadValidityDays(garbled, &begin, &end));
  EXPECT_FALSE(ReadValidityDays(std::string(64, '\xff'), &begin, &end));
  EXPECT_FALSE(CertDerValidOnDay("", "20240601"));
  EXPECT_FALSE(CertDerValidOnDay(der, "2024-06-01"));
}

}  // namespace
}  // namespace vexa
