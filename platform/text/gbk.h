// GBK (code page 936) text: conversions to and from UTF-16 and UTF-8, and scanning that knows a
// byte 0x40-0x7E or 0x80-0xFE after a lead byte is half of a character, not a "\" or "|".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// True for 0x81-0xFE, the first byte of a two-byte GBK character.
inline bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length in bytes of the character that starts at text[i]: 2 for a lead byte followed by a
// valid trail byte, else 1.
std::size_t GbkCharLength(std::string_view text, std::size_t i);

// Conversions. A character the target cannot hold becomes "?", as Windows does; an invalid
// byte sequence in the source also becomes "?".
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view utf16);
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// True when every character of text is a valid GBK character that converts to Unicode and back
// to the same bytes, so that a round trip through UTF-8 or UTF-16 would change nothing.
bool GbkRoundTrips(std::string_view text);

// One GBK character for a Unicode code point; empty when GBK has none.
std::string GbkFromCodePoint(char32_t code_point);

// Lead-byte-aware scanning: positions are byte offsets that always fall on a character start.
std::size_t GbkFind(std::string_view text, char ch, std::size_t from = 0);
std::size_t GbkFind(std::string_view text, std::string_view needle, std::size_t from = 0);
std::size_t GbkFindLast(std::string_view text, char ch);
// Splits at every ch; keeps empty parts.
std::vector<std::string> GbkSplit(std::string_view text, char ch);
// Cuts text to at most max_bytes without splitting a two-byte character.
std::string GbkCut(std::string_view text, std::size_t max_bytes);
// Removes leading and trailing spaces, tabs, CR and LF (ASCII only; GBK trail bytes are never
// taken for blanks).
std::string GbkTrim(std::string_view text);
// ASCII letters folded to lower case, trail bytes untouched.
std::string GbkAsciiLower(std::string_view text);
// Compares without regard to ASCII case, as Windows compares file, key and value names.
bool GbkEqualsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
