// Text between the script engine and COM: Duktape keeps strings as UTF-8 with each UTF-16
// surrogate written on its own (CESU-8), BSTRs are UTF-16. Converting unit by unit keeps every
// string a page can make, lone surrogates included.
#pragma once

#include <string>
#include <string_view>

namespace pagehost {

// Invalid bytes become U+FFFD; a four-byte sequence becomes a surrogate pair.
std::u16string ScriptTextToUtf16(std::string_view text);
// Each unit on its own: one to three bytes.
std::string Utf16ToScriptText(std::u16string_view units);

}  // namespace pagehost
