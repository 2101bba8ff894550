// Registration of Kestrin.exe from its registry scripts: 100 the application (AppID), 101
// Kestrin.JabberMainDll and 102 Kestrin.Vexa, each a LocalServer32 class of the program, and
// the KESTRINLib type library.
#pragma once

#include <string>

#include "platform/com/hresult.h"

namespace kestrin {

// Runs scripts 100, 101 and 102 with %MODULE% = module_path (the program's Windows path) and
// registers the type library; stops at the first failure and returns it.
plat::HRESULT RegisterKestrin(const std::string& module_path);
// Unregisters all three scripts and the type library, going on past a failure; the first
// failure, or S_OK.
plat::HRESULT UnregisterKestrin();

}  // namespace kestrin
