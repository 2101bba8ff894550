// The servers the personal security environment has met, kept as REG_BINARY values of the
// product key's "servers" subkey under HKEY_LOCAL_MACHINE (whatever the Windows version): each
// value is named after its server and holds 8 bytes the environment chose.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/base/cstring.h"

namespace vexa {

// Server name -> value bytes; owned by the personal security environment.
using ServerMap = std::map<std::string, std::string>;

// Writes data as REG_BINARY value valueName of the key "SOFTWARE\QRN\VEXA\" + subkey under
// HKEY_LOCAL_MACHINE, creating the key when missing ("" names the product key itself).
// 0 written; -1 data over 1024 bytes (nothing is touched) or the key cannot be created or opened
// with full access (a user without administrator rights); -2 the value cannot be set.
int WriteProductValue(const plat::CString& valueName, const std::string& data,
                      const plat::CString& subkey);

// WriteProductValue(serverName, the 8 bytes of first and second in memory order, "servers").
int SaveServerEntry(const plat::CString& serverName, std::uint32_t first, std::uint32_t second);

// servers[serverName] = the same 8 bytes SaveServerEntry stores.
void AddServerEntry(ServerMap& servers, const plat::CString& serverName, std::uint32_t first,
                    std::uint32_t second);

// Adds the stored servers to servers, in stored order: at most 1024 values, stopping at the
// first one that cannot be read (the end, or a name or data over 255 bytes) and at the first
// name shorter than 2 bytes. The key is opened for reading only, so any user can load the list.
// 0 when the "servers" key could be opened, else -1 (servers untouched).
int LoadServerList(ServerMap& servers);

// Deletes the "servers" key (it holds values only). Nothing happens when the product key cannot
// be opened with full access.
void DeleteServerList();

}  // namespace vexa
