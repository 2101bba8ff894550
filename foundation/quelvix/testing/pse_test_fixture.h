// Test fixture of the personal security environment's tests: a temporary machine on a fake clock
// (2024-06-01 00:00:00 UTC), the certificates of testdata/make_certs.sh, a seed and a user key,
// and the stored form of a private key made with the toolkit's cipher and key derivation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/derive_key.h"
#include "foundation/quelvix/pse.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "platform/base/secret_bytes.h"
#include "platform/machine/file_system.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace testing {

constexpr std::int64_t kJune2024Micros = 1717200000LL * 1000000;  // 2024-06-01 00:00:00 UTC

// A file of chain/ made by make_certs.sh.
inline std::string ChainCertFile(const std::string& name) { return CertFile("chain/" + name); }
inline std::string ChainDer(const std::string& name) { return ChainCertFile(name + ".der"); }

inline plat::SecretBytes SecretOf(const std::string& bytes) {
  return plat::SecretFrom(bytes.data(), bytes.size());
}

class PseFixture : public ::testing::Test {
 protected:
  PseFixture() : m_temp(Services()) {}

  plat::MachineServices Services() {
    plat::MachineServices services;
    services.clock = &m_clock;
    return services;
  }

  // Gives pse the seed and user key the stored keys below are made for.
  void Prepare(PSE& pse) const {
    pse.m_strSeed = SecretOf(m_seed);
    pse.m_strUserKey = SecretOf(m_user_key);
  }

  // plain encrypted with DES in 8-bit OFB from iv under DeriveKey(user key, label, seed): a
  // private key as the user store keeps it.
  std::string Protect(const std::string& plain, const std::string& label = "map calibrated thread",
                      const std::string& iv = "vokemra ") const {
    CipherObject cipher(CIPHER_DES, DeriveKey(m_user_key, label, m_seed));
    EXPECT_EQ(1, cipher.SetIv(iv));
    std::string out;
    EXPECT_EQ(1, CipherEncrypt(&cipher, plain, &out, CIPHER_MODE_OFB));
    EXPECT_EQ(plain.size(), out.size());
    return out;
  }

  // Writes bytes to a Windows path of the machine.
  void PutFile(const std::string& windows_path, const std::string& bytes) {
    ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host(windows_path),
                                          bytes.data(), bytes.size())
                    .ok());
  }
  // The bytes at a Windows path of the machine; "<missing>" when there is no such file.
  std::string FileAt(const std::string& windows_path) {
    plat::Result<std::string> bytes =
        plat::ReadWholeFile(m_temp.machine().fs(), m_temp.Host(windows_path));
    return bytes.ok() ? *bytes : "<missing>";
  }
  void UseAnchorFile(const std::string& bytes) {
    PutFile("C:\\WINDOWS\\anchor.crt", bytes);
    ASSERT_TRUE(
        m_temp.machine().SetSetting("vexa", "pse_trust_anchor", "C:\\WINDOWS\\anchor.crt").ok());
  }

  plat::testing::FakeClock m_clock{kJune2024Micros};
  plat::testing::TempMachine m_temp;
  const std::string m_seed = "0123456789ABCDEFGHIJ0123456789abcdef";  // 36 bytes
  const std::string m_user_key = std::string(48, '\x5a').replace(0, 8, "user key");
};

}  // namespace testing
}  // namespace vexa
