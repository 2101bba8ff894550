// The registry service of the emulated machine: the hives HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER as trees of keys holding typed values, reached by key path. The
// Windows-shaped calls (RegOpenKeyExA and the rest, registry_api.h) are built on it; tests put a
// memory registry or a forwarding fake in its place.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/win_types.h"
#include "platform/machine/file_system.h"

namespace plat {

enum class RegistryHive { LocalMachine, CurrentUser };

// A value as stored: its name with the case it was created with ("" is the key's default
// value), its type (REG_SZ ...) and its bytes exactly as written (a REG_SZ keeps or lacks its NUL
// as the writer gave it).
struct RegistryValue {
  std::string name;
  DWORD type = 0;
  std::string data;
};

// What RegQueryInfoKeyA reports: counts and the longest names and data, in bytes without a NUL.
struct RegistryKeyInfo {
  std::size_t subkey_count = 0;
  std::size_t max_subkey_name_bytes = 0;
  std::size_t value_count = 0;
  std::size_t max_value_name_bytes = 0;
  std::size_t max_value_data_bytes = 0;
};

enum class KeyDisposition { Created, OpenedExisting };

// Key paths are GBK text relative to the hive's root: components separated by "\", "" for the
// root itself, one trailing "\" tolerated. A leading "\" or an empty component in the middle is
// kErrorBadPathname; a component over 255 bytes (a value name over 16383) kErrorInvalidParameter.
// Key and value names compare without regard to ASCII case and keep the case they were created
// with. Subkeys and values enumerate in the order they were created; replacing a value's data
// keeps its place.
//
// Errors common to every call: kErrorFileNotFound when the key (or value) is missing,
// kErrorRegistryCorrupt when the hive's stored file is damaged (nothing is written over it),
// a file-system error when the hive cannot be read or written. A failed call changes nothing.
//
// Thread-safe: every call may come from any thread. Changes made by another process that shares
// the hive files are seen by the next call.
class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  virtual ~Registry() = default;

  // Counts and sizes of the key at path.
  virtual Result<RegistryKeyInfo> QueryKey(RegistryHive hive, const std::string& path) = 0;
  // The name of the index-th subkey (0-based); kErrorNoMoreItems past the last.
  virtual Result<std::string> EnumSubkey(RegistryHive hive, const std::string& path,
                                         std::size_t index) = 0;
  // The index-th value (0-based); kErrorNoMoreItems past the last.
  virtual Result<RegistryValue> EnumValue(RegistryHive hive, const std::string& path,
                                          std::size_t index) = 0;
  // The value called name of the key at path.
  virtual Result<RegistryValue> GetValue(RegistryHive hive, const std::string& path,
                                         const std::string& name) = 0;

  // Creates the key at path with every missing key above it, or finds it when it exists.
  // Without write rights to the hive an existing key is still found; creating one is
  // kErrorAccessDenied.
  virtual Result<KeyDisposition> CreateKey(RegistryHive hive, const std::string& path) = 0;
  // Deletes the key at path. As on Windows NT a key that still has subkeys is not deleted
  // (kErrorAccessDenied), and neither is the hive's root.
  virtual Status DeleteKey(RegistryHive hive, const std::string& path) = 0;
  // Sets the value called name (created when missing) to type and data.
  virtual Status SetValue(RegistryHive hive, const std::string& path, const std::string& name,
                          DWORD type, const std::string& data) = 0;
  // Deletes the value called name.
  virtual Status DeleteValue(RegistryHive hive, const std::string& path,
                             const std::string& name) = 0;

  // Whether the user may change hive (HKEY_LOCAL_MACHINE needs administrator rights). Without
  // them CreateKey of a missing key, DeleteKey, SetValue and DeleteValue give kErrorAccessDenied.
  virtual bool CanWrite(RegistryHive hive) const = 0;
};

// Passes every call to a target; a test double overrides only the calls it disturbs.
class ForwardingRegistry : public Registry {
 public:
  explicit ForwardingRegistry(Registry& target) : m_target(target) {}

  Result<RegistryKeyInfo> QueryKey(RegistryHive hive, const std::string& path) override {
    return m_target.QueryKey(hive, path);
  }
  Result<std::string> EnumSubkey(RegistryHive hive, const std::string& path,
                                 std::size_t index) override {
    return m_target.EnumSubkey(hive, path, index);
  }
  Result<RegistryValue> EnumValue(RegistryHive hive, const std::string& path,
                                  std::size_t index) override {
    return m_target.EnumValue(hive, path, index);
  }
  Result<RegistryValue> GetValue(RegistryHive hive, const std::string& path,
                                 const std::string& name) override {
    return m_target.GetValue(hive, path, name);
  }
  Result<KeyDisposition> CreateKey(RegistryHive hive, const std::string& path) override {
    return m_target.CreateKey(hive, path);
  }
  Status DeleteKey(RegistryHive hive, const std::string& path) override {
    return m_target.DeleteKey(hive, path);
  }
  Status SetValue(RegistryHive hive, const std::string& path, const std::string& name, DWORD type,
                  const std::string& data) override {
    return m_target.SetValue(hive, path, name, type, data);
  }
  Status DeleteValue(RegistryHive hive, const std::string& path,
                     const std::string& name) override {
    return m_target.DeleteValue(hive, path, name);
  }
  bool CanWrite(RegistryHive hive) const override { return m_target.CanWrite(hive); }

 private:
  Registry& m_target;
};

// The registry of a machine whose hive files live in registry_folder (a host path that exists):
// one file per hive ("HKLM.hive", "HKCU.hive"), each rewritten whole through a temporary file and
// a rename while its lock file ("HKLM.lock", "HKCU.lock") is held, so processes sharing the
// machine never lose each other's changes. A missing hive file is a fresh hive.
// user_is_admin: whether HKEY_LOCAL_MACHINE may be changed. fs must outlive the registry.
std::unique_ptr<Registry> NewMachineRegistry(FileSystem& fs, const std::string& registry_folder,
                                             bool user_is_admin);

class Machine;

// The registry of machine: NewMachineRegistry over the machine's file system and the registry/
// folder of its root, made on first use with the machine's admin setting of that moment and kept
// until the machine is destroyed. Thread-safe.
Registry& MachineRegistry(Machine& machine);

// A registry held in memory only, for unit tests; it starts as a fresh machine's does.
std::unique_ptr<Registry> NewMemoryRegistry(bool user_is_admin);

}  // namespace plat
