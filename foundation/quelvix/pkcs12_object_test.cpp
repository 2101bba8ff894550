// Tests of Pkcs12Object: containers written here are read back here and by the OpenSSL command
// line; containers written by the command line (3DES, RC2-40, AES-256 with PBKDF2, a clear
// certificate safe with a MAC, a GBK password) are read here.
#include "foundation/quelvix/pkcs12_object.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <openssl/pkcs12.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "foundation/quelvix/toolkit_startup.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using testing::CertFile;

plat::SecretBytes Secret(const std::string& text) {
  return plat::SecretFrom(text.data(), text.size());
}

// The text of the CAppException that body throws; "" when it throws none.
template <typename Body>
std::string ThrownText(Body body) {
  try {
    body();
  } catch (const CAppException& e) {
    return e.GetMsg();
  }
  return std::string();
}

class Pkcs12ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(m_user.Load(CertFile("user.der")), 0) << m_user.LastError();
    ASSERT_GT(m_ca.Load(CertFile("ca.der")), 0) << m_ca.LastError();
    ASSERT_GT(m_key.Load(Secret(CertFile("user_rsa_private.der")), KEY_ALG_RSA, KEY_PRIVATE), 0);
  }

  // A container of the user's certificate and key as the user store's export makes it.
  std::string Export(const plat::SecretBytes& password, const std::string& name = "default") {
    Pkcs12Object container;
    container.AddCert(&m_user, name, password);
    container.AddKey(&m_key, name, password);
    return container.Serialize();
  }

  // Expects container to yield the user's certificate and a key that pairs with it.
  void ExpectUserPair(Pkcs12Object& container, const std::string& name,
                      const plat::SecretBytes& password) {
    CertObject cert;
    EXPECT_EQ(0, container.GetCert(&cert, name, password, 0)) << container.LastError();
    EXPECT_TRUE(cert.Compare(m_user));
    KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
    EXPECT_EQ(0, container.GetKey(&key, name, password, 0)) << container.LastError();
    EXPECT_EQ(KEY_PRIVATE, key.MatchKey(&m_user.PublicKey()));
  }

  CertObject m_user;
  CertObject m_ca;
  KeyObject m_key{KEY_ALG_RSA, KEY_PRIVATE, std::string()};
  const plat::SecretBytes m_password = Secret("Secret1");
};

TEST_F(Pkcs12ObjectTest, RoundTripsCertificateAndKey) {
  const std::string der = Export(m_password);
  Pkcs12Object container(der);
  EXPECT_EQ(der, container.GetDer());
  EXPECT_EQ(2, container.GetSafeCount());
  ExpectUserPair(container, "default", m_password);
  ExpectUserPair(container, "", m_password);

  // Salts are fresh each time, and both containers still open.
  const std::string again = Export(m_password);
  EXPECT_NE(der, again);
  Pkcs12Object second(again);
  ExpectUserPair(second, "default", m_password);
}

TEST_F(Pkcs12ObjectTest, WritesTheSystemsFormat) {
  Pkcs12Object written;
  written.AddCert(&m_user, "default", m_password);
  written.AddKey(&m_key, "", m_password);
  const std::string der = written.Serialize();

  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  PKCS12* container = d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size()));
  ASSERT_NE(nullptr, container);
  EXPECT_FALSE(PKCS12_mac_present(container));
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(container);
  ASSERT_EQ(2, sk_PKCS7_num(safes));

  PKCS7* cert_safe = sk_PKCS7_value(safes, 0);
  ASSERT_EQ(NID_pkcs7_encrypted, OBJ_obj2nid(cert_safe->type));
  const X509_ALGOR* scheme = cert_safe->d.encrypted->enc_data->algorithm;
  EXPECT_EQ(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, OBJ_obj2nid(scheme->algorithm));
  PBEPARAM* parameters = static_cast<PBEPARAM*>(
      ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), scheme->parameter));
  ASSERT_NE(nullptr, parameters);
  EXPECT_EQ(8, ASN1_STRING_length(parameters->salt));
  EXPECT_EQ(2048, ASN1_INTEGER_get(parameters->iter));
  PBEPARAM_free(parameters);

  STACK_OF(PKCS12_SAFEBAG)* cert_bags = PKCS12_unpack_p7encdata(cert_safe, "Secret1", 7);
  ASSERT_EQ(1, sk_PKCS12_SAFEBAG_num(cert_bags));
  const ASN1_TYPE* name =
      PKCS12_SAFEBAG_get0_attr(sk_PKCS12_SAFEBAG_value(cert_bags, 0), NID_friendlyName);
  ASSERT_NE(nullptr, name);
  ASSERT_EQ(V_ASN1_BMPSTRING, name->type);
  EXPECT_EQ(std::string("\0d\0e\0f\0a\0u\0l\0t", 14),
            std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->value.bmpstring)),
                        ASN1_STRING_length(name->value.bmpstring)));
  sk_PKCS12_SAFEBAG_pop_free(cert_bags, PKCS12_SAFEBAG_free);

  PKCS7* key_safe = sk_PKCS7_value(safes, 1);
  ASSERT_EQ(NID_pkcs7_data, OBJ_obj2nid(key_safe->type));
  STACK_OF(PKCS12_SAFEBAG)* key_bags = PKCS12_unpack_p7data(key_safe);
  ASSERT_EQ(1, sk_PKCS12_SAFEBAG_num(key_bags));
  const PKCS12_SAFEBAG* key_bag = sk_PKCS12_SAFEBAG_value(key_bags, 0);
  EXPECT_EQ(NID_pkcs8ShroudedKeyBag, PKCS12_SAFEBAG_get_nid(key_bag));
  EXPECT_EQ(nullptr, PKCS12_SAFEBAG_get0_attr(key_bag, NID_friendlyName));  // empty name: none
  const X509_ALGOR* key_scheme = nullptr;
  X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(key_bag), &key_scheme, nullptr);
  EXPECT_EQ(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, OBJ_obj2nid(key_scheme->algorithm));
  sk_PKCS12_SAFEBAG_pop_free(key_bags, PKCS12_SAFEBAG_free);

  sk_PKCS7_pop_free(safes, PKCS7_free);
  PKCS12_free(container);
}

TEST_F(Pkcs12ObjectTest, WrongPasswordOrNameFindsNothing) {
  Pkcs12Object container(Export(m_password));
  struct Case {
    const char* name;
    std::string password;
  };
  const Case cases[] = {
      {"default", "secret1"},
      {"default", ""},
      {"other", "Secret1"},
      {"Default", "Secret1"},
      {"defaul", "Secret1"},
  };
  for (const Case& c : cases) {
    CertObject cert(CertFile("ca.der"));
    EXPECT_EQ(-1, container.GetCert(&cert, c.name, Secret(c.password), 0)) << c.name;
    EXPECT_FALSE(cert.IsLoaded());
    // A key loaded before the search must not pass for its result.
    KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, CertFile("user_rsa_private.der"));
    ASSERT_TRUE(key.IsValid());
    EXPECT_EQ(-1, container.GetKey(&key, c.name, Secret(c.password), 0)) << c.name;
    EXPECT_FALSE(key.IsValid());
  }
}

TEST_F(Pkcs12ObjectTest, PasswordBytesAreUsedOneByOne) {
  const plat::SecretBytes gbk = Secret("张三");  // D5 C5 C8 FD
  ASSERT_EQ(4u, gbk.size());
  Pkcs12Object container(Export(gbk));
  ExpectUserPair(container, "default", gbk);
  CertObject cert;
  EXPECT_EQ(-1, container.GetCert(&cert, "default", Secret("\xE5\xBC\xA0\xE4\xB8\x89"), 0));

  // The empty password is a password too (the two zero bytes of its terminator).
  Pkcs12Object empty_password(Export(plat::SecretBytes()));
  ExpectUserPair(empty_password, "default", plat::SecretBytes());
  EXPECT_EQ(-1, empty_password.GetCert(&cert, "default", Secret(" "), 0));
}

TEST_F(Pkcs12ObjectTest, RaisesTheTextsCallersExpect) {
  Pkcs12Object container;
  CertObject empty_cert;
  EXPECT_EQ("Invalidate CERT",
            ThrownText([&] { container.AddCert(&empty_cert, "default", m_password); }));
  EXPECT_EQ("Invalidate CERT",
            ThrownText([&] { container.AddCert(nullptr, "default", m_password); }));
  EXPECT_EQ("ERR KEY", ThrownText([&] { container.AddKey(nullptr, "default", m_password); }));
  EXPECT_EQ("ERR KEY",
            ThrownText([&] { container.AddKey(&m_user.PublicKey(), "default", m_password); }));
  KeyObject no_key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  EXPECT_EQ("ERR KEY", ThrownText([&] { container.AddKey(&no_key, "default", m_password); }));
  EXPECT_EQ(0, container.GetSafeCount());

  const std::string good = Export(m_password);
  std::string wrong_tag = good;
  wrong_tag[0] = '\x31';
  const std::string bad_inputs[] = {
      std::string(),
      "not a container",
      good.substr(0, good.size() / 2),
      good.substr(0, good.size() - 1),
      wrong_tag,
      CertFile("user.der"),
      std::string(3 * 1024 * 1024, '\x30'),
  };
  for (const std::string& der : bad_inputs) {
    Pkcs12Object parsed(good);
    EXPECT_EQ("ERR PFX LOAD", ThrownText([&] { parsed.Parse(der); })) << der.size();
    EXPECT_EQ(0, parsed.GetSafeCount());
    EXPECT_EQ("", parsed.GetDer());
    CertObject cert;
    EXPECT_EQ(-1, parsed.GetCert(&cert, "", m_password, 0));
  }
  EXPECT_EQ("ERR PFX LOAD", ThrownText([] { Pkcs12Object parsed("garbage"); }));

  Pkcs12Object long_cert(CertFile("p12_long_cert.p12"));
  CertObject cert;
  EXPECT_EQ("cert too long!", ThrownText([&] { long_cert.GetCert(&cert, "", m_password, 0); }));
}

TEST_F(Pkcs12ObjectTest, SerialisesWhatWasParsedAndAdded) {
  Pkcs12Object container(Export(m_password));
  Pkcs12Object extended(container.Serialize());
  extended.AddCert(&m_ca, "root", m_password);
  const std::string der = extended.Serialize();
  EXPECT_EQ(der, extended.GetDer());

  Pkcs12Object parsed(der);
  EXPECT_EQ(3, parsed.GetSafeCount());
  ExpectUserPair(parsed, "default", m_password);
  CertObject root;
  EXPECT_EQ(0, parsed.GetCert(&root, "root", m_password, 0));
  EXPECT_TRUE(root.Compare(m_ca));

  Pkcs12Object nothing;
  Pkcs12Object reparsed(nothing.Serialize());
  EXPECT_EQ(0, reparsed.GetSafeCount());
  parsed.Free();
  EXPECT_EQ(0, parsed.GetSafeCount());
  EXPECT_EQ("", parsed.GetDer());
}

// Containers made by `openssl pkcs12 -export` (see testdata/make_certs.sh): the user's
// certificate and key named "default", the root after them without a name.
TEST_F(Pkcs12ObjectTest, ReadsContainersOfTheCommandLine) {
  const char* files[] = {"p12_3des.p12", "p12_rc2.p12", "p12_aes.p12", "p12_clear_cert.p12"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    if (std::string(file) == "p12_rc2.p12" && !LegacyAlgorithmsAvailable()) {
      ADD_FAILURE() << "OpenSSL's legacy provider is not installed";
      continue;
    }
    Pkcs12Object container(CertFile(file));
    ExpectUserPair(container, "default", m_password);
    // With no name every bag matches, and the last certificate of the safe is the root.
    CertObject last;
    EXPECT_EQ(0, container.GetCert(&last, "", m_password, 0));
    EXPECT_TRUE(last.Compare(m_ca));
    // A certificate safe in clear opens with any password; the key never does.
    CertObject cert;
    const bool clear_certificate = std::string(file) == "p12_clear_cert.p12";
    EXPECT_EQ(clear_certificate ? 0 : -1,
              container.GetCert(&cert, "default", Secret("wrong"), 0));
    KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
    EXPECT_EQ(-1, container.GetKey(&key, "default", Secret("wrong"), 0));
  }

  const plat::SecretBytes gbk = Secret("\xD5\xC5\xC8\xFD");
  Pkcs12Object gbk_container(CertFile("p12_gbk.p12"));
  ExpectUserPair(gbk_container, "default", gbk);
}

// The MAC of a container is not checked: a container whose MAC no longer matches still opens.
TEST_F(Pkcs12ObjectTest, IgnoresTheMac) {
  const std::string der = CertFile("p12_clear_cert.p12");
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  PKCS12* container = d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size()));
  ASSERT_NE(nullptr, container);
  ASSERT_TRUE(PKCS12_mac_present(container));
  const ASN1_OCTET_STRING* mac = nullptr;
  PKCS12_get0_mac(&mac, nullptr, nullptr, nullptr, container);
  ASSERT_NE(nullptr, mac);
  std::string digest(reinterpret_cast<const char*>(ASN1_STRING_get0_data(mac)),
                     ASN1_STRING_length(mac));
  digest[0] ^= 0x55;
  ASN1_OCTET_STRING_set(const_cast<ASN1_OCTET_STRING*>(mac),
                        reinterpret_cast<const unsigned char*>(digest.data()),
                        static_cast<int>(digest.size()));
  EXPECT_EQ(0, PKCS12_verify_mac(container, "Secret1", 7));
  unsigned char* tampered = nullptr;
  const int length = i2d_PKCS12(container, &tampered);
  const std::string tampered_der(reinterpret_cast<char*>(tampered), length);
  OPENSSL_free(tampered);
  PKCS12_free(container);

  Pkcs12Object parsed(tampered_der);
  ExpectUserPair(parsed, "default", m_password);
}

// Run again by the CTest test quelvix_pkcs12_without_legacy with OPENSSL_MODULES naming a folder
// without provider modules: the RC2-40 certificate safe of a foreign backup then does not
// decrypt, and the certificate is simply not found, while the 3DES key beside it and whole 3DES
// containers still open.
TEST(Pkcs12WithoutLegacyTest, Rc2SafesAreNotFoundAndTheRestStillOpens) {
  StartToolkit();
  const bool expected_missing = std::getenv("QUELVIX_EXPECT_NO_LEGACY") != nullptr;
  if (LegacyAlgorithmsAvailable()) {
    ASSERT_FALSE(expected_missing) << "the legacy provider loaded although OPENSSL_MODULES is "
                                      "empty";
    GTEST_SKIP() << "the legacy provider is installed; quelvix_pkcs12_without_legacy runs this";
  }
  const plat::SecretBytes password = Secret("Secret1");
  Pkcs12Object legacy(CertFile("p12_rc2.p12"));
  CertObject cert;
  EXPECT_EQ(-1, legacy.GetCert(&cert, "default", password, 0));
  EXPECT_FALSE(legacy.LastError().empty());
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  EXPECT_EQ(0, legacy.GetKey(&key, "default", password, 0)) << legacy.LastError();

  Pkcs12Object triple_des(CertFile("p12_3des.p12"));
  EXPECT_EQ(0, triple_des.GetCert(&cert, "default", password, 0)) << triple_des.LastError();
  EXPECT_EQ(KEY_PRIVATE, key.MatchKey(&cert.PublicKey()));
}

// The command line reads the containers written here, with the same password bytes.
class Pkcs12CommandLineTest : public Pkcs12ObjectTest {
 protected:
  void SetUp() override {
    Pkcs12ObjectTest::SetUp();
    m_folder = plat::testing::MakeTempFolder("quelvix-p12");
  }
  void TearDown() override { plat::testing::RemoveTree(m_folder); }

  // Runs `openssl pkcs12 -in` on der with the password option given; returns its exit status
  // and leaves the certificate and key it printed in out.pem.
  int ReadWithCommandLine(const std::string& der, const std::string& password_option) {
    testing::WriteHostFile(m_folder + "/written.p12", der);
    std::string output;
    const int status = testing::RunInFolder(
        m_folder, "openssl pkcs12 -in written.p12 -nodes -out out.pem " + password_option, &output);
    EXPECT_EQ(0, status) << output;
    return status;
  }

  void ExpectPrintedUserPair() {
    std::string output;
    ASSERT_EQ(0, testing::RunInFolder(m_folder, "openssl x509 -in out.pem -outform DER -out cert.der",
                                      &output))
        << output;
    EXPECT_EQ(m_user.GetDer(), testing::ReadHostFile(m_folder + "/cert.der"));
    ASSERT_EQ(0, testing::RunInFolder(
                     m_folder, "openssl rsa -in out.pem -traditional -outform DER -out key.der",
                     &output))
        << output;
    EXPECT_EQ(CertFile("user_rsa_private.der"), testing::ReadHostFile(m_folder + "/key.der"));
  }

  std::string m_folder;
};

TEST_F(Pkcs12CommandLineTest, OpensAContainerWrittenHere) {
  if (ReadWithCommandLine(Export(m_password), "-passin pass:Secret1") == 0) {
    ExpectPrintedUserPair();
  }
}

TEST_F(Pkcs12CommandLineTest, OpensAGbkPasswordGivenAsLatin1InUtf8) {
  // The command line takes its password as UTF-8: the bytes D5 C5 C8 FD are the characters
  // U+00D5 U+00C5 U+00C8 U+00FD to it.
  testing::WriteHostFile(m_folder + "/password.txt", "\xC3\x95\xC3\x85\xC3\x88\xC3\xBD");
  if (ReadWithCommandLine(Export(Secret("\xD5\xC5\xC8\xFD")), "-passin file:password.txt") == 0) {
    ExpectPrintedUserPair();
  }
}

}  // namespace
}  // namespace vexa
