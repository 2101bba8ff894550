// Test support: reads the known-answer files of the toolkit's testdata/ (lines of
// whitespace-separated hex fields, "#" comments, "-" for an empty field). Test-only code; it
// reads host files directly.
#pragma once

#include <string>
#include <vector>

#include "foundation/quelvix/testing/hex_text.h"

namespace vexa {
namespace testing {

// The host path of a file in the toolkit's testdata/.
std::string TestDataPath(const std::string& name);

// The rows of a known-answer file, each field as raw text. Fails the calling test (ADD_FAILURE)
// and returns no rows when the file cannot be read.
std::vector<std::vector<std::string>> ReadKnownAnswers(const std::string& name);


}  // namespace testing
}  // namespace vexa
