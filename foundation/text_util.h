// Text helpers shared by the stores, commands and dialogs: UCS-2 certificate texts to GBK, NUL
// removal, the blank-trim-and-NUL-fill of fixed record fields, splitting, and copies between the
// framework string and std::string. Text is GBK throughout.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/cstring.h"

namespace vexa {

// UCS-2 bytes (an ASN.1 BMPString: most significant byte first) to GBK. A byte-order mark FE FF is
// skipped; FF FE is skipped and switches to least significant byte first for the units after it.
// Units that GBK cannot hold are dropped, an odd last byte is ignored; "" when no converter can be
// had.
std::string Ucs2ToGbk(const std::string& ucs2);

// s without any NUL byte.
std::string RemoveNulChars(const std::string& s);

// Cuts the trailing run of spaces (only " "; tabs stay) of the NUL-terminated text; then, when
// width > 0 and the text is shorter than width, sets bytes [length, width) to NUL.
// Requires: text points to a buffer of at least max(width, strlen(text) + 1) bytes.
void TrimRightZeroFill(char* text, int width);

// Appends to parts the pieces of text between occurrences of delimiter. Empty pieces between
// delimiters and a leading empty piece are kept; a delimiter at the very end adds no trailing
// empty piece (so "." gives one empty piece); an empty text or delimiter appends nothing. The
// delimiter is only matched at character starts (a GBK trail byte never matches).
void SplitString(const std::string& delimiter, const std::string& text,
                 std::vector<std::string>& parts);

// Splits text at "." and copies the first three parts into the non-null buffers, NUL-terminated;
// a part that does not exist gives "". Each buffer comes with its size in bytes (the NUL
// included). Results: 0; -1 for a null text; -2 when a part does not fit its buffer, in which
// case every non-null buffer holds "" (a part is never cut, so a caller's length check cannot be
// fooled by a cut).
int SplitDotted3(const char* text, char* part1, std::size_t part1_size, char* part2,
                 std::size_t part2_size, char* part3, std::size_t part3_size);

// Decimal, with "-" for negative numbers.
std::string IntToString(int value);

std::string CStringToStdString(const plat::CString& text);
plat::CString StdStringToCString(const std::string& text);

}  // namespace vexa
