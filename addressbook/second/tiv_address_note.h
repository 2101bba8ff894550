// TivAddressNote: the control of TivAddress.dll through which a page opens the second-generation
// user and department pickers against a directory page it names. Each call reads its arguments
// from converted copies, builds its own connection from them and runs one modal picker; pages
// outside the allowed portal sites are refused before anything runs, so the page-given URL
// never widens what a page may reach.
#pragma once

#include <string>

#include "platform/com/unknown.h"

namespace tivaddress {

// The class creator of the library's object map. CLASS_E_NOAGGREGATION for an outer object.
plat::HRESULT CreateTivAddressNote(plat::IUnknown* outer, plat::REFIID iid, void** object);

// strMaxCount as the C library's atoi reads it (leading blanks, a sign, digits), held to the
// int range instead of overflowing.
int ReadMaxCount(const std::string& text);

}  // namespace tivaddress
