// The toolkit's hexadecimal digits, as certificate serial numbers are shown to callers.
#pragma once

#include <string>

namespace vexa {

// The lowercase digit of the low four bits of value: 0-9, then a-f.
char HexDigit(unsigned value);

// Each byte as two lowercase digits, the high four bits first.
std::string BytesToHex(const std::string& bytes);

}  // namespace vexa
