// Tests of CertObject over certificates made by the OpenSSL command line (testdata/make_certs.sh):
// a root, a user certificate with a BMPString name, a serialNumber attribute, version 3
// extensions and both time types, a UTF8String one, and keys that are not RSA.
#include "foundation/quelvix/cert_object.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include "foundation/quelvix/bank_extension_check.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "foundation/text_util.h"

namespace vexa {
namespace {

using testing::CertFile;
using testing::FromHex;

class CertObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_user_der = CertFile("user.der");
    m_ca_der = CertFile("ca.der");
    ASSERT_EQ(static_cast<int>(m_user_der.size()), m_user.Load(m_user_der)) << m_user.LastError();
    ASSERT_EQ(static_cast<int>(m_ca_der.size()), m_ca.Load(m_ca_der)) << m_ca.LastError();
  }

  std::string m_user_der;
  std::string m_ca_der;
  CertObject m_user;
  CertObject m_ca;
};

void ExpectEmpty(CertObject& cert) {
  EXPECT_FALSE(cert.IsLoaded());
  EXPECT_EQ(nullptr, cert.GetX509());
  EXPECT_FALSE(cert.Verify("", "", ""));
  EXPECT_EQ("", cert.GetDer());
  EXPECT_EQ(-1, cert.IsCA());
  EXPECT_FALSE(cert.PublicKey().IsValid());
  EXPECT_EQ(0, cert.Subject().GetEntryCount());
  EXPECT_EQ(0, cert.Issuer().GetEntryCount());
  for (const char* field : {"version", "serialNumber", "serial", "beginDate", "endDate", "subject",
                            "issuer", "bankExtension", "publicKey", "subjectKeyIdentifier",
                            "EMail"}) {
    EXPECT_EQ("", cert.GetField(field, "")) << field;
  }
  EXPECT_EQ("", cert.GetField("extensions", "policy"));
}

TEST_F(CertObjectTest, KeepsOnlyTheCertificatesOwnBytes) {
  CertObject cert;
  EXPECT_EQ(static_cast<int>(m_user_der.size()), cert.Load(m_user_der + m_ca_der));
  EXPECT_EQ(m_user_der, cert.GetDer());
  EXPECT_TRUE(cert.Compare(m_user));
  EXPECT_TRUE(cert.Verify("ignored", "", ""));

  CertObject from_bytes;
  EXPECT_EQ(static_cast<int>(m_ca_der.size()),
            from_bytes.LoadBytes(m_ca_der.data(), static_cast<unsigned>(m_ca_der.size())));
  EXPECT_TRUE(from_bytes.Compare(m_ca));
  EXPECT_FALSE(from_bytes.Compare(m_user));
}

// A certificate whose outer length is written in more bytes than needed: the bytes kept are the
// ones read, not a shorter re-encoding.
TEST_F(CertObjectTest, KeepsTheLengthAsRead) {
  ASSERT_EQ('\x30', m_user_der[0]);
  ASSERT_EQ('\x82', m_user_der[1]);
  const std::string long_form = std::string("\x30\x83\x00", 3) + m_user_der.substr(2);
  CertObject cert;
  const int length = cert.Load(long_form + "trailing");
  if (length < 0) {
    GTEST_SKIP() << "this OpenSSL refuses non-minimal lengths: " << cert.LastError();
  }
  EXPECT_EQ(static_cast<int>(long_form.size()), length);
  EXPECT_EQ(long_form, cert.GetDer());
}

TEST_F(CertObjectTest, RefusesWhatIsNotAnRsaCertificate) {
  const std::string long_der = CertFile("long.der");
  ASSERT_GT(long_der.size(), CertObject::kMaxCertDerBytes);
  std::string flipped_tag = m_user_der;
  flipped_tag[0] = '\x31';
  const std::pair<const char*, std::string> cases[] = {
      {"EC key", CertFile("ec.der")},
      {"DSA key", CertFile("dsa.der")},
      {"longer than 2048 bytes", long_der},
      {"empty", std::string()},
      {"truncated", m_user_der.substr(0, m_user_der.size() - 1)},
      {"half", m_user_der.substr(0, m_user_der.size() / 2)},
      {"wrong outer tag", flipped_tag},
      {"a name, not a certificate", m_user.GetField("subject", "")},
      {"zero bytes", std::string(4096, '\0')},
  };
  for (const auto& c : cases) {
    CertObject cert(m_user_der);
    ASSERT_TRUE(cert.IsLoaded());
    EXPECT_EQ(-1, cert.Load(c.second)) << c.first;
    EXPECT_FALSE(cert.LastError().empty()) << c.first;
    ExpectEmpty(cert);
  }
  CertObject constructed(CertFile("ec.der"));
  ExpectEmpty(constructed);
  CertObject never_loaded;
  ExpectEmpty(never_loaded);
}

TEST_F(CertObjectTest, ReadsNumbersNamesAndKey) {
  EXPECT_EQ("2", m_user.GetField("version", ""));
  // The serial number 9A01 is stored as 00 9A 01.
  EXPECT_EQ(std::string("\x9A\x01", 2), m_user.GetField("serialNumber", ""));
  EXPECT_EQ("9a01", m_user.GetField("serial", "any"));
  EXPECT_EQ("01", m_ca.GetField("serial", ""));

  EXPECT_EQ(m_user.Subject().GetDer(), m_user.GetField("subject", ""));
  EXPECT_EQ(m_ca.Subject().GetDer(), m_user.GetField("issuer", ""));
  EXPECT_EQ("Quelvix Test Root", m_user.GetField("issuer", "CN"));
  EXPECT_EQ("Unit One", m_user.GetField("subject", "OU"));
  EXPECT_EQ("123456.01.0000000000000001", m_user.GetField("subject", "SN"));
  EXPECT_EQ("123456.01.0000000000000001", m_user.GetField("subject", "serialNumber"));

  // 张三 as a BMPString, which callers turn into GBK.
  EXPECT_EQ("BMP", m_user.Subject().GetEntryType("CN", -1));
  EXPECT_EQ(std::string("\x5F\x20\x4E\x09", 4), m_user.GetField("subject", "CN"));
  EXPECT_EQ("张三", Ucs2ToGbk(m_user.GetField("subject", "CN")));

  CertObject utf8(CertFile("utf8.der"));
  ASSERT_TRUE(utf8.IsLoaded()) << utf8.LastError();
  EXPECT_EQ("UTF8", utf8.Subject().GetEntryType("CN", -1));
  EXPECT_EQ("\xE6\x9D\x8E\xE5\x9B\x9B", utf8.GetField("subject", "CN"));  // 李四 in UTF-8

  EXPECT_EQ(CertFile("user_rsa_public.der"), m_user.GetField("publicKey", ""));
  EXPECT_EQ(KEY_PUBLIC, m_user.PublicKey().GetKind());
  EXPECT_EQ(KEY_ALG_RSA, m_user.PublicKey().GetAlg());
  EXPECT_EQ(FromHex(CertFile("user_ski_hex.txt")), m_user.GetField("subjectKeyIdentifier", ""));
  EXPECT_EQ("", m_user.GetField("Version", ""));
  EXPECT_EQ("", m_user.GetField("no such field", "x"));
}

TEST_F(CertObjectTest, ReadsValidityDatesOfBothTimeTypes) {
  CertObject utf8(CertFile("utf8.der"));
  struct Case {
    CertObject* cert;
    const char* field;
    const char* sub;
    const char* expected;
  };
  const Case cases[] = {
      {&m_user, "beginDate", "year", "2020"},  // UTCTime 201231235959Z
      {&m_user, "beginDate", "month", "12"},
      {&m_user, "beginDate", "second", "59"},
      {&m_user, "beginDate", "sloth", "00"},
      {&m_user, "beginDate", "", "20201231"},
      {&m_user, "endDate", "year", "2055"},  // GeneralizedTime 20550101120000Z
      {&m_user, "endDate", "month", "01"},
      {&m_user, "endDate", "day", "01"},
      {&m_user, "endDate", "hour", "12"},
      {&m_user, "endDate", "", "20550101"},
      {&utf8, "beginDate", "year", "1999"},  // UTCTime 991231235959Z
      {&utf8, "endDate", "year", "2049"},    // UTCTime 491231235959Z
      {&utf8, "endDate", "x", "20491231"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, c.cert->GetField(c.field, c.sub)) << c.field << " " << c.sub;
  }
}

TEST_F(CertObjectTest, ReadsExtensions) {
  // 1.2.156.112570.1.1 and 1.3.6.1.4.1.99999.2, each with its tag and length.
  EXPECT_EQ(FromHex("06082A811C86EF3A0101" "06092B06010401868D1F02"),
            m_user.GetField("extensions", "policy"));
  EXPECT_EQ("", m_user.GetField("extensions", "Policy"));
  EXPECT_EQ("", m_user.GetField("extensions", ""));
  EXPECT_EQ("", m_ca.GetField("extensions", "policy"));

  EXPECT_EQ(1, m_ca.IsCA());
  EXPECT_EQ(0, m_user.IsCA());
  EXPECT_EQ(-1, CertObject(CertFile("utf8.der")).IsCA());

  // The subject's e-mail when it has one, else the first rfc822Name of the alternative names.
  EXPECT_EQ("root@example.com", m_ca.GetField("EMail", ""));
  EXPECT_EQ("alt.user@example.com", m_user.GetField("EMail", ""));
  EXPECT_EQ("", CertObject(CertFile("utf8.der")).GetField("EMail", ""));
}

TEST_F(CertObjectTest, ReadsThePrivateValueOfTheAlternativeName) {
  const std::string value = m_user.GetField("bankExtension", "");
  EXPECT_EQ(CertFile("bank_value.txt"), value);
  EXPECT_EQ(0, CheckBankExtension(value.c_str(), "1234", "Quelvix user 123456",
                                  "0000000000000001", "A"));
  EXPECT_EQ("", m_ca.GetField("bankExtension", ""));
}

TEST_F(CertObjectTest, RecordsAnAnydefErrorForAnOtherNameOfTheWrongShape) {
  CertObject cert(CertFile("othername_utf8.der"));
  ASSERT_TRUE(cert.IsLoaded()) << cert.LastError();
  ERR_clear_error();
  EXPECT_EQ("", cert.GetField("bankExtension", ""));
  const char* file = nullptr;
  const unsigned long code = ERR_peek_last_error_all(&file, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(0u, code);
  EXPECT_EQ(ERR_LIB_ASN1, ERR_GET_LIB(code));
  EXPECT_STREQ("anydef", file);
  ERR_clear_error();
}

TEST_F(CertObjectTest, ChecksSignaturesAgainstTheIssuer) {
  EXPECT_TRUE(m_user.IsSignedBy(&m_ca));
  EXPECT_TRUE(m_ca.IsSignedBy(&m_ca));
  EXPECT_FALSE(m_ca.IsSignedBy(&m_user));
  EXPECT_FALSE(m_user.IsSignedBy(&m_user));
  EXPECT_FALSE(m_user.IsSignedBy(nullptr));

  std::string flipped = m_ca_der;
  flipped[flipped.size() - 5] ^= 0x01;  // inside the signature value
  CertObject tampered(flipped);
  ASSERT_TRUE(tampered.IsLoaded());
  EXPECT_FALSE(tampered.IsSignedBy(&m_ca));
  EXPECT_FALSE(tampered.IsSignedBy(&tampered));

  CertObject empty;
  CertObject other_empty;
  EXPECT_FALSE(empty.IsSignedBy(&other_empty));
  EXPECT_FALSE(empty.IsSignedBy(&m_ca));
  EXPECT_FALSE(m_ca.IsSignedBy(&empty));
}

TEST_F(CertObjectTest, CopiesAndClears) {
  CertObject copy;
  copy.CopyFrom(m_user);
  EXPECT_TRUE(copy.Compare(m_user));
  EXPECT_EQ("9a01", copy.GetField("serial", ""));
  copy.CopyFrom(copy);
  EXPECT_TRUE(copy.IsLoaded());

  CertObject empty;
  copy.CopyFrom(empty);
  ExpectEmpty(copy);

  m_user.Clear();
  ExpectEmpty(m_user);
}

}  // namespace
}  // namespace vexa
