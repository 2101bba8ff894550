// Signed data of tokens and page signatures: the byte layout, a signature that the command line
// verifies, and the refusal to hand out an empty signature.
#include "identity/commands/sign_with_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/app_exception.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/signature.h"
#include "foundation/quelvix/testing/openssl_cli_fixture.h"
#include "foundation/quelvix/testing/pse_test_fixture.h"

namespace vexa {
namespace {

// Prepare readies a PSE. InstallLeafKey then installs the test chain's leaf certificate with its
// private key, passed through the fixture's Protect.
class SignWithTimeTest : public testing::PseFixture {
 protected:
  void InstallLeafKey(PSE& pse) {
    Prepare(pse);
    pse.SetUserCertAndKey(testing::ChainDer("leaf"),
                          Protect(testing::ChainCertFile("leaf_rsa_private.der")));
  }
};

TEST_F(SignWithTimeTest, TokenIsPrefixMarkUserIdAndBigEndianMillisecondsSignedWithSha1) {
  PSE pse("");
  InstallLeafKey(pse);
  // Every byte differs, so the comparison at offset 23 proves that the most significant byte comes
  // first.
  const std::int64_t milliseconds = 0x0102030405060708LL;
  const std::string payload = LoginTokenPayload(std::string(16, '*'), "123456");
  const SignedData token = SignWithTime(pse, payload, milliseconds);

  // The payload has 23 bytes (16 stars, "~" and six digits), and with the 8-byte time stamp that
  // makes 31.
  ASSERT_EQ(31u, token.data.size());
  EXPECT_EQ("****************~123456", token.data.substr(0, 23));
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), token.data.substr(23));

  CertObject leaf(testing::ChainDer("leaf"));
  // The signature is verified both by the toolkit and by the openssl command line, against the
  // leaf's public key with SHA-1.
  EXPECT_TRUE(VerifyData(&leaf.PublicKey(), token.data.data(), static_cast<int>(token.data.size()),
                         token.signature.data(), static_cast<int>(token.signature.size()),
                         DIGEST_SHA1));
  testing::OpenSslCli cli;
  cli.WriteFile("data", token.data);
  cli.WriteFile("sig", token.signature);
  cli.WriteFile("pub.pem", testing::ChainCertFile("leaf_public.pem"));
  EXPECT_EQ(0, cli.Run("dgst -sha1 -verify pub.pem -signature sig data"));
}

TEST_F(SignWithTimeTest, EmptyPayloadSignsTheTimeStampAlone) {
  PSE pse("");
  InstallLeafKey(pse);
  const SignedData signed_data = SignWithTime(pse, "", -1);
  // As a signed 64-bit value, -1 is all one bits, which gives eight 0xff bytes.
  EXPECT_EQ(std::string(8, '\xff'), signed_data.data);
  // A 128-byte signature is the size a 1024-bit RSA key produces.
  EXPECT_EQ(128u, signed_data.signature.size());
}

TEST_F(SignWithTimeTest, NoUsableKeyIsAFailureNeverAnEmptySignature) {
  PSE pse("");
  Prepare(pse);
  // There are two rounds: first with no key installed, then with a key whose user key has been
  // replaced so it no longer unwraps. Both rounds must throw.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      SignWithTime(pse, "text", 1);
      ADD_FAILURE() << "an empty signature was handed out (attempt " << attempt << ")";
    } catch (const CAppException& e) {
      EXPECT_EQ("签名失败", e.GetMsg());
    }
    // Second round: a key is installed, but the user key no longer unwraps it.
    InstallLeafKey(pse);
    pse.m_strUserKey = testing::SecretOf(std::string(48, 'x'));
  }
}

TEST(LoginTokenShapeTest, RefusesOnlySixteenStarsThenTilde) {
  struct Case {
    std::string text;
    bool token_shape;
  };
  const Case cases[] = {
      {"****************~", true},
      {"****************~123456", true},
      {"****************~\x01\x02", true},
      {"****************", false},
      {"***************~123456", false},  // fifteen stars
      {"*****************~123456", false},  // seventeen: no "~" at the seventeenth byte
      {"****************-123456", false},
      {"x***************~123456", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.token_shape, HasLoginTokenShape(c.text.data(), c.text.size())) << c.text;
  }
  // A null pointer is never token-shaped, whatever length comes with it.
  EXPECT_FALSE(HasLoginTokenShape(nullptr, 20));
  // The length decides, not a NUL.
  const std::string shaped = "****************~";
  // Sixteen bytes are too short even though the buffer holds the "~" right after them.
  EXPECT_FALSE(HasLoginTokenShape(shaped.data(), 16));
}

}  // namespace
}  // namespace vexa
