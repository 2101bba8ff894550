// Generates the command-line test files once per process and reads them back.
#include "foundation/quelvix/testing/cert_files_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace vexa {
namespace testing {
namespace {

// CTest generates the files once for the whole run and names the folder in QUELVIX_CERTS_DIR;
// a test program started by hand generates its own.
class GeneratedFolder {
 public:
  GeneratedFolder() {
    const char* shared = std::getenv("QUELVIX_CERTS_DIR");
    if (shared != nullptr && *shared != '\0') {
      std::ifstream done(std::string(shared) + "/.complete");
      if (done) {
        m_folder = shared;
        return;
      }
    }
    m_folder = plat::testing::MakeTempFolder("quelvix-certs");
    m_owned = true;
    std::string output;
    // The generator needs the legacy provider for its RC2-40 file even where a test hides it
    // from the toolkit.
    const int status = RunInFolder(
        m_folder, "env -u OPENSSL_MODULES sh '" QUELVIX_TESTDATA_DIR "/make_certs.sh' .", &output);
    if (status != 0) {
      ADD_FAILURE() << "make_certs.sh failed with status " << status << ":\n" << output;
    }
  }
  ~GeneratedFolder() {
    if (m_owned) {
      plat::testing::RemoveTree(m_folder);
    }
  }
  GeneratedFolder(const GeneratedFolder&) = delete;
  GeneratedFolder& operator=(const GeneratedFolder&) = delete;

  const std::string& folder() const { return m_folder; }

 private:
  std::string m_folder;
  bool m_owned = false;
};

}  // namespace

const std::string& CertFilesFolder() {
  static const GeneratedFolder generated;
  return generated.folder();
}

std::string CertFile(const std::string& name) {
  const std::string path = CertFilesFolder() + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing generated file " << path;
    return std::string();
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

int RunInFolder(const std::string& folder, const std::string& command, std::string* output) {
  const std::string line = "cd '" + folder + "' && OPENSSL_CONF=/dev/null " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    text.append(buffer, got);
  }
  const int status = pclose(pipe);
  if (output != nullptr) {
    *output = text;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing
}  // namespace vexa
