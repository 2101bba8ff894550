// The OpenSSL command-line fixture of the toolkit's tests.
#include "foundation/quelvix/testing/openssl_cli_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace vexa {
namespace testing {

OpenSslCli::OpenSslCli() : m_folder(plat::testing::MakeTempFolder("quelvix-cli-")) {}

OpenSslCli::~OpenSslCli() {
  plat::testing::RemoveTree(m_folder);
}

std::string OpenSslCli::Path(const std::string& name) const {
  return m_folder + "/" + name;
}

int OpenSslCli::Run(const std::string& args) const {
  const std::string command = "cd '" + m_folder + "' && openssl " + args + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OpenSslCli::WriteFile(const std::string& name, const std::string& bytes) const {
  FILE* file = std::fopen(Path(name).c_str(), "wb");
  ASSERT_NE(file, nullptr) << Path(name);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  ASSERT_EQ(std::fclose(file), 0);
}

std::string OpenSslCli::ReadFile(const std::string& name) const {
  std::string bytes;
  FILE* file = std::fopen(Path(name).c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << Path(name);
    return bytes;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    bytes.append(buffer, got);
  }
  std::fclose(file);
  return bytes;
}

bool OpenSslCli::MakeRsaKey(const std::string& name, int bits) const {
  return Run("genrsa -out " + name + ".pem " + std::to_string(bits)) == 0 &&
         Run("rsa -in " + name + ".pem -traditional -outform DER -out " + name + ".der") == 0 &&
         Run("rsa -in " + name + ".pem -RSAPublicKey_out -outform DER -out " + name +
             ".pub.der") == 0 &&
         Run("rsa -in " + name + ".pem -pubout -out " + name + ".pub.pem") == 0;
}

const OpenSslCli& SharedRsaKeys() {
  static const OpenSslCli keys;
  static const bool made =
      keys.MakeRsaKey("a", 1024) && keys.MakeRsaKey("b", 1024) && keys.MakeRsaKey("small", 512);
  if (!made) {
    ADD_FAILURE() << "openssl genrsa failed in " << keys.Path("");
  }
  return keys;
}

}  // namespace testing
}  // namespace vexa
