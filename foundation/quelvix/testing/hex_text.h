// Test support: hexadecimal text of the known-answer files and of the command line's output.
#pragma once

#include <string>

namespace vexa {
namespace testing {

// Bytes of hexadecimal text: "-" alone is empty (a known-answer file's empty field); blanks and
// ":" between digits are skipped. Anything else, or an odd count of digits, fails the calling
// test (ADD_FAILURE) and gives "".
std::string FromHex(const std::string& hex);
// Lowercase hexadecimal text of bytes.
std::string ToHex(const std::string& bytes);

}  // namespace testing
}  // namespace vexa
