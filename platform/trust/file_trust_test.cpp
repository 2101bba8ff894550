/*
 * Tests VerifyFileTrust on files signed with test publishers inside a temporary machine. Each
 * fixture test gets a fresh TempMachine whose trust setting names the trusted publishers.
 * SignedFile writes the content, signs it, and can then rewrite the signed bytes through a damage
 * function. The tests check that a good file is accepted, which error each kind of damage gives,
 * that an untrusted signer is refused, and that a machine with no publishers configured trusts
 * nothing.
 */
#include "platform/trust/file_trust.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/testing/temp_machine.h"
#include "platform/testing/test_publishers.h"

namespace {

using plat::testing::TempMachine;
using plat::testing::TestPublishers;

const TestPublishers& Publishers() {
  // Built once and never deleted, so every test shares the same publishers and keys.
  static const TestPublishers* publishers = new TestPublishers();
  return *publishers;
}

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FileTrustTest : public ::testing::Test {
 protected:
  // The machine gets the trusted publishers' setting, so SignTrusted files pass here. A bare
  // TempMachine has no such setting.
  FileTrustTest() : m_machine({}, Publishers().TrustSetting()) {}

  // A signed file of the given content, changed afterwards by damage.
  std::string SignedFile(const std::string& content,
                         const std::function<void(std::string&)>& damage = nullptr) {
    const std::string path = m_machine.Host("C:\\file.dll");
    WriteHost(path, content);
    Publishers().SignTrusted(path);
    // Damage sees the whole signed file: content, signature and trailer.
    if (damage) {
      std::string bytes = ReadHost(path);
      damage(bytes);
      WriteHost(path, bytes);
    }
    return path;
  }

  TempMachine m_machine;
};

TEST_F(FileTrustTest, AcceptsAFileOfATrustedPublisher) {
  const std::string content(100000, 'x');
  auto checked = plat::VerifyFileTrust(SignedFile(content));
  ASSERT_TRUE(checked.ok()) << checked.status().ToString();
  EXPECT_EQ(checked->content_bytes, content.size());
  EXPECT_NE(checked->signer.find("vexa-test-publisher"), std::string::npos);
}

TEST_F(FileTrustTest, RefusesUnsignedDamagedAndForeignFiles) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    plat::WinError expected;
  };
  const std::string content = "\x7f" "ELF program bytes";
  // Damage to the content or the signature bytes still leaves a parseable file, so it is refused
  // as untrusted. Damage to the layout or the DER is refused as invalid data.
  const Case cases[] = {
      {"content changed", [](std::string& b) { b[5] ^= 1; }, plat::kErrorAccessDenied},
      {"signature bytes changed", [](std::string& b) { b[b.size() - 200] ^= 1; },
       plat::kErrorAccessDenied},
      {"trailer cut off", [](std::string& b) { b.resize(b.size() - 3); }, plat::kErrorInvalidData},
      {"signature cut short",
       [](std::string& b) {
         // Keeps the trailer but drops 100 signature bytes before it. The stated length now
         // reaches 66 bytes before the start of the 18-byte content.
         const std::string trailer = b.substr(b.size() - plat::kSignatureTrailerBytes);
         b.resize(b.size() - plat::kSignatureTrailerBytes - 100);
         b += trailer;
       },
       plat::kErrorInvalidData},
      {"length past the file", [](std::string& b) { b[b.size() - 2] = 0x7f; },
       plat::kErrorInvalidData},
      {"signature replaced by junk",
       [&content](std::string& b) {
         // Overwrites every signature byte but keeps the length and trailer, so the DER no longer
         // parses.
         for (std::size_t i = content.size(); i < b.size() - plat::kSignatureTrailerBytes; ++i) {
           b[i] = 'j';
         }
       },
       plat::kErrorInvalidData},
  };
  // Each case re-signs a fresh copy at the same path, overwriting the previous case's file.
  for (const Case& c : cases) {
    auto checked = plat::VerifyFileTrust(SignedFile(content, c.damage));
    EXPECT_TRUE(checked.status().Is(c.expected)) << c.name << ": " << checked.status().ToString();
  }
  // Never signed, so the file does not end in the magic.
  WriteHost(m_machine.Host("C:\\plain.dll"), content);
  EXPECT_TRUE(plat::VerifyFileTrust(m_machine.Host("C:\\plain.dll")).status().Is(plat::kErrorInvalidData));
  // An empty file is shorter than the 16-byte trailer.
  WriteHost(m_machine.Host("C:\\empty.dll"), "");
  EXPECT_TRUE(plat::VerifyFileTrust(m_machine.Host("C:\\empty.dll")).status().Is(plat::kErrorInvalidData));
}

TEST_F(FileTrustTest, RefusesAnUntrustedPublisher) {
  const std::string path = m_machine.Host("C:\\rogue.dll");
  WriteHost(path, "program");
  // A valid signature whose signer the machine's setting does not list.
  TestPublishers::Sign(path, Publishers().untrusted_cert(), Publishers().untrusted_key());
  EXPECT_TRUE(plat::VerifyFileTrust(path).status().Is(plat::kErrorAccessDenied));
}

TEST(FileTrustSettingTest, TrustsNothingWithoutConfiguredPublishers) {
  // No trust setting, so even a SignTrusted file is refused.
  TempMachine machine;
  const std::string path = machine.Host("C:\\file.dll");
  WriteHost(path, "program");
  Publishers().SignTrusted(path);
  EXPECT_TRUE(plat::VerifyFileTrust(path).status().Is(plat::kErrorAccessDenied));
}

}  // namespace
