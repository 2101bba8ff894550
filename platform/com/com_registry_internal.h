// Registry helpers shared by the registrar, type-library registration, the categories manager
// and activation: paths are "\\"-separated below a predefined root, results are HRESULTs
// (HRESULT_FROM_WIN32 of the registry's code).
#pragma once

#include <string>

#include "platform/com/hresult.h"
#include "platform/registry/registry_api.h"

namespace plat {
namespace detail {

// Creates path (and the keys above it).
HRESULT CreateRegistryKey(HKEY root, const std::string& path);
// Sets a REG_SZ value (stored with its NUL); name "" is the default value. Creates the key.
HRESULT SetRegistryString(HKEY root, const std::string& path, const std::string& name,
                          const std::string& value);
HRESULT SetRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                         const std::string& bytes);
// Reads a string value without its trailing NUL; false when the key or value is missing or not
// a string.
bool ReadRegistryString(HKEY root, const std::string& path, const std::string& name,
                        std::string* value);
bool RegistryKeyExists(HKEY root, const std::string& path);
// Whether the key has subkeys (false when it is missing).
bool RegistryKeyHasSubkeys(HKEY root, const std::string& path);
// Deletes path with everything below it; S_OK when it is already absent.
HRESULT DeleteRegistryTree(HKEY root, const std::string& path);
// Deletes one value; S_OK when it is already absent.
HRESULT DeleteRegistryValue(HKEY root, const std::string& path, const std::string& name);

}  // namespace detail
}  // namespace plat
