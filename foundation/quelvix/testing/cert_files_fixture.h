// Test fixture: the certificates and PKCS #12 files that testdata/make_certs.sh makes with the
// OpenSSL command line, generated once per test process in a temporary folder that is deleted
// when the process ends, plus small helpers to run that command line on files a test wrote.
#pragma once

#include <string>

#include "foundation/quelvix/testing/hex_text.h"

namespace vexa {
namespace testing {

// The folder of generated files (made on first use; the test fails if the script fails).
const std::string& CertFilesFolder();
// The bytes of one generated file ("" and a test failure when it is missing).
std::string CertFile(const std::string& name);

// Host files for tests that hand bytes to the command line.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

// Runs command with sh in folder, OPENSSL_CONF cleared; returns its exit status and puts what
// it wrote on stdout and stderr in *output (when not null).
int RunInFolder(const std::string& folder, const std::string& command, std::string* output);

}  // namespace testing
}  // namespace vexa
