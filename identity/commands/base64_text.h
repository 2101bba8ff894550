// Base64 between whole byte strings, for the checks that take a host's texts (certificates,
// signatures, backups) as Base64.
#pragma once

#include <string>

namespace vexa {

// The bytes of text (Base64Decode's rules: characters outside the alphabet skipped, "=" ends the
// data); "" when the text holds no complete data or is too long to decode.
std::string DecodeBase64Text(const std::string& text);
// The Base64 text of bytes; "" for no bytes or bytes too long to encode.
std::string EncodeBase64Text(const std::string& bytes);

}  // namespace vexa
