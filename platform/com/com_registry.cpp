// Registry helpers for the COM part of the layer, over the Reg*A calls.
#include <vector>

#include "platform/com/com_registry_internal.h"

namespace plat {
namespace detail {
namespace {

class KeyHandle {
 public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (m_key != nullptr) {
      RegCloseKey(m_key);
    }
  }
  HKEY* Receive() { return &m_key; }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

HRESULT FromStatus(LSTATUS status) {
  return HRESULT_FROM_WIN32(static_cast<WinError>(status));
}

}  // namespace

HRESULT CreateRegistryKey(HKEY root, const std::string& path) {
  KeyHandle key;
  return FromStatus(RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr));
}

HRESULT SetRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                         const std::string& bytes) {
  KeyHandle key;
  LSTATUS status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
  if (status != 0) {
    return FromStatus(status);
  }
  return FromStatus(RegSetValueExA(key.get(), name.c_str(), 0, type,
                                   reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size())));
}

HRESULT SetRegistryString(HKEY root, const std::string& path, const std::string& name,
                          const std::string& value) {
  return SetRegistryValue(root, path, name, REG_SZ, std::string(value.c_str(), value.size() + 1));
}

bool ReadRegistryString(HKEY root, const std::string& path, const std::string& name,
                        std::string* value) {
  KeyHandle key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) != 0) {
    return false;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != 0 ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  std::vector<BYTE> data(size + 1, 0);
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, data.data(), &size) != 0) {
    return false;
  }
  std::string text(reinterpret_cast<const char*>(data.data()), size);
  while (!text.empty() && text.back() == '\0') {
    text.pop_back();
  }
  *value = text;
  return true;
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  KeyHandle key;
  return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) == 0;
}

bool RegistryKeyHasSubkeys(HKEY root, const std::string& path) {
  KeyHandle key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) != 0) {
    return false;
  }
  DWORD subkeys = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr) != 0) {
    return false;
  }
  return subkeys > 0;
}

HRESULT DeleteRegistryTree(HKEY root, const std::string& path) {
  LSTATUS status = RegDeleteTreeA(root, path.c_str());
  if (status == static_cast<LSTATUS>(kErrorFileNotFound)) {
    return S_OK;
  }
  return FromStatus(status);
}

HRESULT DeleteRegistryValue(HKEY root, const std::string& path, const std::string& name) {
  KeyHandle key;
  LSTATUS status = RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, key.Receive());
  if (status == static_cast<LSTATUS>(kErrorFileNotFound)) {
    return S_OK;
  }
  if (status != 0) {
    return FromStatus(status);
  }
  status = RegDeleteValueA(key.get(), name.c_str());
  if (status == static_cast<LSTATUS>(kErrorFileNotFound)) {
    return S_OK;
  }
  return FromStatus(status);
}

}  // namespace detail
}  // namespace plat
