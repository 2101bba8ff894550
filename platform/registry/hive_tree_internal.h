// One hive held in memory as a tree of keys, with the registry's rules for names, paths and
// deletion. The memory registry and the file-backed registry both keep their hives in it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/registry/registry.h"

namespace plat {
namespace detail {

constexpr std::size_t kMaxKeyNameBytes = 255;
constexpr std::size_t kMaxValueNameBytes = 16383;
// Windows refuses keys nested deeper than 512 levels; the limit also bounds the recursion that
// reads and writes hive files.
constexpr std::size_t kMaxKeyDepth = 512;

struct HiveKey {
  std::string name;  // "" for the root
  std::vector<RegistryValue> values;             // in creation order
  std::vector<std::unique_ptr<HiveKey>> subkeys;  // in creation order

  // Lookups without regard to ASCII case; nullptr / npos when missing.
  HiveKey* FindSubkey(std::string_view wanted) const;
  std::size_t FindValue(std::string_view wanted) const;
};

// The components of a key path (see Registry). Root: an empty list.
Result<std::vector<std::string>> SplitKeyPath(const std::string& path);
// Checks a value name's length.
Status CheckValueName(const std::string& name);

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* HiveName(RegistryHive hive);

// Not thread-safe: the registry that owns it serialises access.
class HiveTree {
 public:
  // A fresh hive with the keys every Windows machine has (HKEY_LOCAL_MACHINE\SOFTWARE\Classes,
  // HKEY_CURRENT_USER\Software), so that HKEY_CLASSES_ROOT opens on a new machine.
  explicit HiveTree(RegistryHive hive);
  HiveTree(RegistryHive hive, std::unique_ptr<HiveKey> root);

  const HiveKey& root() const { return *m_root; }
  RegistryHive hive() const { return m_hive; }

  Result<RegistryKeyInfo> QueryKey(const std::string& path) const;
  Result<std::string> EnumSubkey(const std::string& path, std::size_t index) const;
  Result<RegistryValue> EnumValue(const std::string& path, std::size_t index) const;
  Result<RegistryValue> GetValue(const std::string& path, const std::string& name) const;
  // Whether the key exists (false also for a malformed path).
  bool HasKey(const std::string& path) const;

  Result<KeyDisposition> CreateKey(const std::string& path);
  Status DeleteKey(const std::string& path);
  Status SetValue(const std::string& path, const std::string& name, DWORD type,
                  const std::string& data);
  Status DeleteValue(const std::string& path, const std::string& name);

 private:
  Result<HiveKey*> FindKey(const std::string& path, const char* operation) const;
  Status Error(WinError code, const char* operation, const std::string& path,
               const std::string& detail = "") const;

  RegistryHive m_hive;
  std::unique_ptr<HiveKey> m_root;
};

}  // namespace detail
}  // namespace plat
