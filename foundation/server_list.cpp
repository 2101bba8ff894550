// The server list in the registry.
#include "foundation/server_list.h"

#include <cstring>

#include "foundation/os_name.h"
#include "platform/registry/registry_api.h"

namespace vexa {
namespace {

constexpr std::size_t kMaxValueBytes = 1024;
constexpr plat::DWORD kMaxServers = 1024;
constexpr plat::DWORD kBufferBytes = 256;
constexpr char kServersKey[] = "SOFTWARE\\QRN\\VEXA\\servers";

std::string EntryBytes(std::uint32_t first, std::uint32_t second) {
  std::string bytes(8, '\0');
  std::memcpy(&bytes[0], &first, sizeof(first));
  std::memcpy(&bytes[4], &second, sizeof(second));
  return bytes;
}

}  // namespace

int WriteProductValue(const plat::CString& valueName, const std::string& data,
                      const plat::CString& subkey) {
  if (data.size() > kMaxValueBytes) {
    return -1;
  }
  std::string key_path = kProductKey;
  if (key_path.back() != '\\') {
    key_path += '\\';
  }
  key_path += subkey.GetString();
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr,
                            plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != plat::ERROR_SUCCESS) {
    return -1;
  }
  plat::LSTATUS written =
      plat::RegSetValueExA(key, valueName.GetString(), 0, plat::REG_BINARY,
                           reinterpret_cast<const plat::BYTE*>(data.data()),
                           static_cast<plat::DWORD>(data.size()));
  plat::RegCloseKey(key);
  return written == plat::ERROR_SUCCESS ? 0 : -2;
}

int SaveServerEntry(const plat::CString& serverName, std::uint32_t first, std::uint32_t second) {
  return WriteProductValue(serverName, EntryBytes(first, second), "servers");
}

void AddServerEntry(ServerMap& servers, const plat::CString& serverName, std::uint32_t first,
                    std::uint32_t second) {
  servers[serverName.GetString()] = EntryBytes(first, second);
}

int LoadServerList(ServerMap& servers) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, kServersKey, 0, plat::KEY_READ, &key) !=
      plat::ERROR_SUCCESS) {
    return -1;
  }
  for (plat::DWORD index = 0; index < kMaxServers; ++index) {
    char name[kBufferBytes];
    plat::BYTE data[kBufferBytes];
    plat::DWORD name_size = sizeof(name);
    plat::DWORD data_size = sizeof(data);
    if (plat::RegEnumValueA(key, index, name, &name_size, nullptr, nullptr, data, &data_size) !=
        plat::ERROR_SUCCESS) {
      break;
    }
    if (name_size < 2) {
      break;
    }
    servers[std::string(name, name_size)] =
        std::string(reinterpret_cast<const char*>(data), data_size);
  }
  plat::RegCloseKey(key);
  return 0;
}

void DeleteServerList() {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, kProductKey, 0, plat::KEY_ALL_ACCESS, &key) !=
      plat::ERROR_SUCCESS) {
    return;
  }
  (void)plat::RegDeleteKeyA(key, "servers");
  plat::RegCloseKey(key);
}

}  // namespace vexa
