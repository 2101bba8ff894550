// The part the memory and file registries share: every Registry call as an operation on a
// HiveTree, with the write-rights rule, run through two hooks that say how a hive is reached
// (under a mutex; and for files, refreshed from disk and saved back under the file lock).
#pragma once

#include <functional>
#include <string>

#include "platform/registry/hive_tree_internal.h"
#include "platform/registry/registry.h"

namespace plat {
namespace detail {

class TreeRegistry : public Registry {
 public:
  explicit TreeRegistry(bool user_is_admin) : m_user_is_admin(user_is_admin) {}

  Result<RegistryKeyInfo> QueryKey(RegistryHive hive, const std::string& path) override;
  Result<std::string> EnumSubkey(RegistryHive hive, const std::string& path,
                                 std::size_t index) override;
  Result<RegistryValue> EnumValue(RegistryHive hive, const std::string& path,
                                  std::size_t index) override;
  Result<RegistryValue> GetValue(RegistryHive hive, const std::string& path,
                                 const std::string& name) override;
  Result<KeyDisposition> CreateKey(RegistryHive hive, const std::string& path) override;
  Status DeleteKey(RegistryHive hive, const std::string& path) override;
  Status SetValue(RegistryHive hive, const std::string& path, const std::string& name, DWORD type,
                  const std::string& data) override;
  Status DeleteValue(RegistryHive hive, const std::string& path,
                     const std::string& name) override;
  bool CanWrite(RegistryHive hive) const override;

 protected:
  using ReadOperation = std::function<Status(const HiveTree&)>;
  // Returns whether the tree changed (and must be saved). An operation that fails leaves the
  // tree as it was.
  using WriteOperation = std::function<Result<bool>(HiveTree&)>;

  // Runs operation on the current state of hive.
  virtual Status ReadHive(RegistryHive hive, const ReadOperation& operation) = 0;
  // Runs operation on the current state of hive and keeps its change, so that no change made
  // elsewhere meanwhile is lost. On failure the hive is as it was.
  virtual Status WriteHive(RegistryHive hive, const WriteOperation& operation) = 0;

 private:
  Status Refused(RegistryHive hive, const char* operation, const std::string& path) const;

  bool m_user_is_admin;
};

}  // namespace detail
}  // namespace plat
