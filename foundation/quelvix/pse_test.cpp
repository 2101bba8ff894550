// Tests of the personal security environment's user key, signing and certificate checks. The key
// handling is checked against the OpenSSL command line (key derivation, DES key stream and
// signature verification); certificates come from testdata/make_certs.sh.
#include "foundation/quelvix/pse.h"

#include <gtest/gtest.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/app_exception.h"
#include "foundation/quelvix/signature.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "foundation/quelvix/testing/openssl_cli_fixture.h"
#include "foundation/quelvix/testing/pse_test_fixture.h"
#include "foundation/server_list.h"

namespace vexa {
namespace {

using testing::CertFile;
using testing::ChainCertFile;
using testing::ChainDer;
using testing::OpenSslCli;

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string Xor(const std::string& a, const std::string& b) {
  std::string out = a;
  for (std::size_t i = 0; i < out.size() && i < b.size(); ++i) {
    out[i] = static_cast<char>(out[i] ^ b[i]);
  }
  return out;
}

std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const CAppException& e) {
    return e.GetMsg();
  }
  return "";
}

bool Verifies(CertObject& cert, const std::string& data, const std::string& signature) {
  return VerifyData(&cert.PublicKey(), data.data(), static_cast<int>(data.size()), signature.data(),
                    static_cast<int>(signature.size()), DIGEST_SHA1);
}

std::string NameDer(const std::vector<std::pair<const char*, const char*>>& entries) {
  X509_NAME* name = X509_NAME_new();
  for (const auto& entry : entries) {
    X509_NAME_add_entry_by_txt(name, entry.first, MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(entry.second), -1, -1, 0);
  }
  unsigned char* out = nullptr;
  const int length = i2d_X509_NAME(name, &out);
  std::string der(reinterpret_cast<char*>(out), static_cast<std::size_t>(length));
  OPENSSL_free(out);
  X509_NAME_free(name);
  return der;
}

std::string OidDer(const char* dotted) {
  ASN1_OBJECT* oid = OBJ_txt2obj(dotted, 1);
  unsigned char* out = nullptr;
  const int length = i2d_ASN1_OBJECT(oid, &out);
  std::string der(reinterpret_cast<char*>(out), static_cast<std::size_t>(length));
  OPENSSL_free(out);
  ASN1_OBJECT_free(oid);
  return der;
}

// Microseconds since 1970 of the day after der's notBefore.
std::int64_t DayAfterNotBefore(const std::string& der) {
  CertObject cert(der);
  std::tm moment{};
  EXPECT_EQ(1, ASN1_TIME_to_tm(X509_get0_notBefore(cert.GetX509()), &moment));
  return (static_cast<std::int64_t>(timegm(&moment)) + 86400) * 1000000;
}

class PseTest : public testing::PseFixture {
 protected:
  // What the command line makes of plain under DES-OFB8 keyed by the TLS 1.0 PRF of (user key;
  // label || seed) from the IV "vokemra ".
  std::string CommandLineProtect(const std::string& plain, const std::string& label) {
    OpenSslCli cli;
    EXPECT_EQ(0, cli.Run("kdf -keylen 48 -kdfopt digest:MD5-SHA1 -kdfopt hexsecret:" +
                         Hex(label + m_seed) + " -kdfopt hexseed:" + Hex(m_user_key) +
                         " -binary -out key.bin TLS1-PRF"));
    const std::string key = cli.ReadFile("key.bin");
    EXPECT_EQ(48u, key.size());
    // CFB-8 over zero bytes feeds its own output back, which is the OFB-8 key stream.
    std::string output;
    EXPECT_EQ(0, testing::RunInFolder(
                     cli.Path("."),
                     "head -c " + std::to_string(plain.size()) +
                         " /dev/zero | openssl enc -des-cfb8 -provider legacy -provider default"
                         " -nopad -iv 766f6b656d726120 -K " +
                         Hex(key.substr(0, 8)) + " -out stream.bin",
                     &output))
        << output;
    return Xor(plain, cli.ReadFile("stream.bin"));
  }
};

TEST_F(PseTest, SignsOnlyWithTheInstalledKeyUnderItsUserKeyAndSeed) {
  PSE pse("");
  Prepare(pse);
  EXPECT_EQ("", pse.Sign("data"));

  const std::string plain = ChainCertFile("leaf_rsa_private.der");
  pse.SetUserCertAndKey(ChainDer("leaf"), CommandLineProtect(plain, "map calibrated thread"));
  EXPECT_TRUE(pse.GetUserCert().Compare(CertObject(ChainDer("leaf"))));
  // In memory the key is held only under the memory-protection key.
  EXPECT_EQ(CommandLineProtect(plain, "garden overturned clover"),
            plat::RevealCopy(pse.GetWrappedKey()));

  const std::string data("signed \0 bytes", 14);
  const std::string signature = pse.Sign(data);
  ASSERT_EQ(128u, signature.size());
  CertObject leaf(ChainDer("leaf"));
  EXPECT_TRUE(Verifies(leaf, data, signature));
  OpenSslCli cli;
  cli.WriteFile("data", data);
  cli.WriteFile("sig", signature);
  cli.WriteFile("pub.pem", ChainCertFile("leaf_public.pem"));
  EXPECT_EQ(0, cli.Run("dgst -sha1 -verify pub.pem -signature sig data"));

  pse.m_strUserKey = testing::SecretOf(std::string(48, 'x'));
  EXPECT_EQ("", pse.Sign(data));
  Prepare(pse);
  EXPECT_EQ(signature, pse.Sign(data));  // PKCS #1 v1.5 signatures are deterministic
  pse.m_strSeed = testing::SecretOf(std::string(36, 's'));
  EXPECT_EQ("", pse.Sign(data));

  Prepare(pse);
  pse.ClearUser();
  EXPECT_EQ("", pse.Sign(data));
  EXPECT_TRUE(pse.m_strUserKey.empty());
  EXPECT_TRUE(pse.GetWrappedKey().empty());
  EXPECT_FALSE(pse.GetUserCert().IsLoaded());
}

TEST_F(PseTest, AnotherUsersKeySignsButNotForTheCertificate) {
  PSE pse("");
  Prepare(pse);
  const OpenSslCli& keys = testing::SharedRsaKeys();
  pse.SetUserCertAndKey(ChainDer("leaf"), Protect(keys.ReadFile("a.der")));
  const std::string signature = pse.Sign("data");
  ASSERT_FALSE(signature.empty());
  CertObject leaf(ChainDer("leaf"));
  EXPECT_FALSE(Verifies(leaf, "data", signature));
  KeyObject other(KEY_ALG_RSA, KEY_PUBLIC, keys.ReadFile("a.pub.der"));
  EXPECT_TRUE(VerifyData(&other, "data", 4, signature.data(), static_cast<int>(signature.size()),
                         DIGEST_SHA1));
}

TEST_F(PseTest, UndecodableCertificateKeepsThePairHeldBefore) {
  PSE pse("");
  Prepare(pse);
  const std::string stored = Protect(ChainCertFile("leaf_rsa_private.der"));
  EXPECT_EQ("loading invalidate cert",
            ExceptionText([&] { pse.SetUserCertAndKey("not a certificate", stored); }));
  EXPECT_FALSE(pse.GetUserCert().IsLoaded());
  EXPECT_EQ("", pse.Sign("data"));

  pse.SetUserCertAndKey(ChainDer("leaf"), stored);
  const std::string signature = pse.Sign("data");
  EXPECT_EQ("loading invalidate cert",
            ExceptionText([&] { pse.SetUserCertAndKey("", Protect("other key")); }));
  EXPECT_TRUE(pse.GetUserCert().Compare(CertObject(ChainDer("leaf"))));
  EXPECT_EQ(signature, pse.Sign("data"));
}

struct KeySettingCase {
  const char* label;
  const char* setting;
  const char* value;     // as machine.ini holds it
  std::string kp_label;  // what the stored key must be made with
  std::string iv;
  bool default_key_signs;  // whether a key stored under the defaults still signs
};

class PseKeySettingTest : public PseTest, public ::testing::WithParamInterface<KeySettingCase> {};

TEST_P(PseKeySettingTest, StoredKeysFollowTheMachinesLabelsAndIv) {
  const KeySettingCase& c = GetParam();
  ASSERT_TRUE(m_temp.machine().SetSetting("vexa", c.setting, c.value).ok());
  const std::string plain = ChainCertFile("leaf_rsa_private.der");
  CertObject leaf(ChainDer("leaf"));
  PSE pse("");
  Prepare(pse);
  pse.SetUserCertAndKey(ChainDer("leaf"), Protect(plain, c.kp_label, c.iv));
  EXPECT_TRUE(Verifies(leaf, "data", pse.Sign("data")));
  pse.SetUserCertAndKey(ChainDer("leaf"), Protect(plain));
  EXPECT_EQ(c.default_key_signs, !pse.Sign("data").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PseKeySettingTest,
    ::testing::Values(KeySettingCase{"KeyProtectionLabel", "key_protection_label", "other label",
                                     "other label", "vokemra ", false},
                      KeySettingCase{"MemoryProtectionLabel", "memory_protection_label",
                                     "elsewhere", "map calibrated thread", "vokemra ", true},
                      KeySettingCase{"CipherIv", "cipher_iv", "\"12345678\"",
                                     "map calibrated thread", "12345678", false}),
    [](const ::testing::TestParamInfo<KeySettingCase>& param_info) {
      return param_info.param.label;
    });

TEST_F(PseTest, WithoutAnchorAnyDecodedCertificateIsAccepted) {
  m_clock.SetUtc(4102444800LL * 1000000);  // 2100: every certificate has expired
  PSE pse("");
  EXPECT_EQ(TrustAnchorState::NotConfigured, pse.GetTrustAnchorState());
  EXPECT_EQ(0, pse.TrustAnchors().GetCount());
  for (const std::string& der : {CertFile("user.der"), ChainDer("self_plain"), ChainDer("leaf")}) {
    CertObject cert(der);
    EXPECT_TRUE(pse.VerifyCert(&cert));
    EXPECT_TRUE(pse.VerifyCertDer(der));
  }
  CertObject empty;
  EXPECT_FALSE(pse.VerifyCert(&empty));
  EXPECT_FALSE(pse.VerifyCert(nullptr));
  EXPECT_FALSE(pse.VerifyCertDer("not a certificate"));
}

struct AnchorCase {
  const char* label;
  std::vector<std::string> files;  // joined into the anchor file
  bool chain_root_trusted;
};

class PseAnchorTest : public PseTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(PseAnchorTest, AcceptsCertificatesOfTheAnchorsWithinTheirValidity) {
  std::string file;
  for (const std::string& name : GetParam().files) {
    file += CertFile(name);
  }
  UseAnchorFile(file);
  PSE pse("");
  ASSERT_EQ(TrustAnchorState::Loaded, pse.GetTrustAnchorState());
  EXPECT_EQ(static_cast<int>(GetParam().files.size()), pse.TrustAnchors().GetCount());

  const struct {
    std::string der;
    bool accepted;
  } cases[] = {{CertFile("user.der"), true},   {CertFile("utf8.der"), true},
               {CertFile("ca.der"), true},     {ChainDer("inter"), GetParam().chain_root_trusted},
               {ChainDer("leaf"), false},  // signed by the intermediate, which is no anchor
               {ChainDer("self_plain"), false}};
  for (const auto& c : cases) {
    // Certificates made at test time are valid from the moment they were made.
    m_clock.SetUtc(DayAfterNotBefore(c.der));
    EXPECT_EQ(c.accepted, pse.VerifyCertDer(c.der)) << &c - cases;
  }
  // user.der is valid from 2020-12-31 23:59:59 to 2055-01-01 12:00:00.
  for (const auto& moment :
       {std::make_pair(1609459199LL, true), std::make_pair(1609459198LL, false),
        std::make_pair(2682417599LL, true), std::make_pair(2682417600LL, false)}) {
    m_clock.SetUtc(moment.first * 1000000);
    EXPECT_EQ(moment.second, pse.VerifyCertDer(CertFile("user.der"))) << moment.first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PseAnchorTest,
    ::testing::Values(AnchorCase{"Der", {"ca.der"}, false}, AnchorCase{"Pem", {"ca.pem"}, false},
                      AnchorCase{"TwoDer", {"chain/root.der", "ca.der"}, true},
                      AnchorCase{"TwoPem", {"ca.pem", "chain/root.pem"}, true}),
    [](const ::testing::TestParamInfo<AnchorCase>& param_info) { return param_info.param.label; });

TEST_F(PseTest, AnchorFileThatCannotBeReadAcceptsNothing) {
  for (const std::string& content :
       {std::string("<missing>"), std::string("not certificates"), CertFile("ca.der") + "trailing",
        std::string("-----BEGIN CERTIFICATE-----\nAAAA")}) {
    if (content == "<missing>") {
      ASSERT_TRUE(
          m_temp.machine().SetSetting("vexa", "pse_trust_anchor", "C:\\WINDOWS\\none.crt").ok());
    } else {
      UseAnchorFile(content);
    }
    PSE pse("");
    EXPECT_EQ(TrustAnchorState::Unreadable, pse.GetTrustAnchorState()) << content;
    EXPECT_EQ(0, pse.TrustAnchors().GetCount());
    EXPECT_FALSE(pse.VerifyCertDer(CertFile("user.der")));
    EXPECT_FALSE(pse.VerifyCertDer(CertFile("ca.der")));
  }
  EXPECT_NE(std::string::npos,
            FileAt("C:\\WINDOWS\\system32\\VEXALog.txt").find("no certificate is trusted"));
}

TEST_F(PseTest, SubjectFilterLooksForEachAttributeOnce) {
  PSE pse("");
  EXPECT_EQ(NameDer({{"C", "CN"}}), pse.NameFilter().GetDer());
  const struct {
    std::string der;
    bool passes;
  } builtin[] = {{CertFile("user.der"), true},
                 {ChainDer("server_us"), false},
                 {ChainDer("self_plain"), false},
                 {CertFile("othername_utf8.der"), false}};  // no country
  for (const auto& c : builtin) {
    CertObject cert(c.der);
    EXPECT_EQ(c.passes, pse.CheckSubjectFilter(&cert)) << &c - builtin;
  }
  EXPECT_FALSE(pse.CheckSubjectFilter(nullptr));

  // The value is looked for anywhere in the subject's, up to the first "*"; a second value of
  // an attribute already checked plays no part.
  ASSERT_GT(pse.NameFilter().SetDer(NameDer({{"O", "Test*ignored"}, {"O", "Nothing"}})), 0);
  CertObject user(CertFile("user.der"));  // O=Quelvix Test
  CertObject leaf(ChainDer("leaf"));      // O=Quelvix Chain
  EXPECT_TRUE(pse.CheckSubjectFilter(&user));
  EXPECT_FALSE(pse.CheckSubjectFilter(&leaf));
  ASSERT_GT(pse.NameFilter().SetDer(NameDer({{"O", "*"}, {"C", "N"}})), 0);
  EXPECT_TRUE(pse.CheckSubjectFilter(&user));
  EXPECT_TRUE(pse.CheckSubjectFilter(&leaf));
  CertObject no_organisation(CertFile("othername_utf8.der"));
  EXPECT_FALSE(pse.CheckSubjectFilter(&no_organisation));
}

TEST_F(PseTest, PrivateValueMustBeOfKindB) {
  PSE pse("");
  const struct {
    std::string der;
    bool passes;
  } cases[] = {{ChainDer("leaf"), true},
               {ChainDer("inter"), true},
               {CertFile("user.der"), false},  // kind A
               {ChainDer("root"), false}};     // none
  for (const auto& c : cases) {
    CertObject cert(c.der);
    EXPECT_EQ(c.passes, pse.CheckCertBankExtension(&cert)) << &c - cases;
  }
  EXPECT_FALSE(pse.CheckCertBankExtension(nullptr));
}

TEST_F(PseTest, PoliciesAreMatchedByTheirWholeEncoding) {
  PSE pse("");
  CertObject user(CertFile("user.der"));  // 1.2.156.112570.1.1 and 1.3.6.1.4.1.99999.2
  CertObject root(ChainDer("root"));      // none
  EXPECT_EQ(1, pse.CheckExtensions(&user));
  EXPECT_EQ(1, pse.CheckExtensions(&root));
  EXPECT_EQ(1, pse.CheckExtensions(nullptr));

  pse.AcceptedPolicies() = {OidDer("1.2.3.4"), OidDer("1.3.6.1.4.1.99999.2")};
  EXPECT_EQ(1, pse.CheckExtensions(&user));
  EXPECT_EQ(0, pse.CheckExtensions(&root));
  EXPECT_EQ(0, pse.CheckExtensions(nullptr));
  // A prefix of an identifier is not that identifier.
  pse.AcceptedPolicies() = {OidDer("1.3.6.1.4.1.99999"), OidDer("1.2.156.112570.1.1.5")};
  EXPECT_EQ(0, pse.CheckExtensions(&user));
}

TEST_F(PseTest, EmptyPathTouchesNoFileAndNoRegistryKey) {
  ASSERT_EQ(0, SaveServerEntry("kept.example", 1u, 2u));
  auto listing = [this] {
    std::vector<std::string> names;
    std::vector<std::string> folders = {m_temp.root()};
    while (!folders.empty()) {
      const std::string folder = folders.back();
      folders.pop_back();
      auto entries = m_temp.machine().fs().ListFolder(folder);
      EXPECT_TRUE(entries.ok());
      for (const plat::FolderEntry& entry : *entries) {
        names.push_back(folder + "/" + entry.name);
        if (entry.kind == plat::EntryKind::Folder) {
          folders.push_back(folder + "/" + entry.name);
        }
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  {
    PSE pse("");
    Prepare(pse);
    EXPECT_EQ(nullptr, pse.ChainFile());
    EXPECT_EQ(0, pse.InstalledChains().GetCount());
    EXPECT_TRUE(pse.Servers().empty());
    pse.SetUserCertAndKey(ChainDer("leaf"), Protect(ChainCertFile("leaf_rsa_private.der")));
    EXPECT_FALSE(pse.Sign("data").empty());
  }
  EXPECT_EQ(before, listing());
  ServerMap servers;
  EXPECT_EQ(0, LoadServerList(servers));
  EXPECT_EQ(1u, servers.count("kept.example"));
}

}  // namespace
}  // namespace vexa
