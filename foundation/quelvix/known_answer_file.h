// Test support: reads the known-answer files of testdata/ (lines of whitespace-separated hex
// fields, "#" comments, "-" for an empty field). Test-only code; it reads host files directly.
#pragma once

#include <string>
#include <vector>

namespace vexa {
namespace testing {

// The host path of a file in this folder's testdata/.
std::string TestDataPath(const std::string& name);

// The rows of a known-answer file, each field as raw text. Fails the calling test (ADD_FAILURE)
// and returns no rows when the file cannot be read.
std::vector<std::vector<std::string>> ReadKnownAnswers(const std::string& name);

// Bytes of a hex field ("-" is empty). Fails the calling test on malformed hex.
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

}  // namespace testing
}  // namespace vexa
