// Registry calls as tree operations, with the write-rights rule applied before anything changes.
#include "platform/registry/tree_registry_internal.h"

#include <utility>

#include "platform/text/gbk.h"

namespace plat {
namespace detail {

bool TreeRegistry::CanWrite(RegistryHive hive) const {
  return hive == RegistryHive::CurrentUser || m_user_is_admin;
}

Status TreeRegistry::Refused(RegistryHive hive, const char* operation,
                             const std::string& path) const {
  return Status::Error(kErrorAccessDenied, std::string(operation) + " " + HiveName(hive) + "\\" +
                                               GbkToUtf8(path) +
                                               " (the user is not an administrator)");
}

Result<RegistryKeyInfo> TreeRegistry::QueryKey(RegistryHive hive, const std::string& path) {
  RegistryKeyInfo info;
  Status status = ReadHive(hive, [&](const HiveTree& tree) -> Status {
    auto found = tree.QueryKey(path);
    if (!found.ok()) {
      return found.status();
    }
    info = *found;
    return Status::Ok();
  });
  if (!status.ok()) {
    return status;
  }
  return info;
}

Result<std::string> TreeRegistry::EnumSubkey(RegistryHive hive, const std::string& path,
                                             std::size_t index) {
  std::string name;
  Status status = ReadHive(hive, [&](const HiveTree& tree) -> Status {
    auto found = tree.EnumSubkey(path, index);
    if (!found.ok()) {
      return found.status();
    }
    name = std::move(found.value());
    return Status::Ok();
  });
  if (!status.ok()) {
    return status;
  }
  return name;
}

Result<RegistryValue> TreeRegistry::EnumValue(RegistryHive hive, const std::string& path,
                                              std::size_t index) {
  RegistryValue value;
  Status status = ReadHive(hive, [&](const HiveTree& tree) -> Status {
    auto found = tree.EnumValue(path, index);
    if (!found.ok()) {
      return found.status();
    }
    value = std::move(found.value());
    return Status::Ok();
  });
  if (!status.ok()) {
    return status;
  }
  return value;
}

Result<RegistryValue> TreeRegistry::GetValue(RegistryHive hive, const std::string& path,
                                             const std::string& name) {
  RegistryValue value;
  Status status = ReadHive(hive, [&](const HiveTree& tree) -> Status {
    auto found = tree.GetValue(path, name);
    if (!found.ok()) {
      return found.status();
    }
    value = std::move(found.value());
    return Status::Ok();
  });
  if (!status.ok()) {
    return status;
  }
  return value;
}

Result<KeyDisposition> TreeRegistry::CreateKey(RegistryHive hive, const std::string& path) {
  KeyDisposition disposition = KeyDisposition::OpenedExisting;
  Status status = WriteHive(hive, [&](HiveTree& tree) -> Result<bool> {
    if (!CanWrite(hive)) {
      // Opening an existing key needs no write rights; creating one does.
      auto parts = SplitKeyPath(path);
      if (!parts.ok()) {
        return parts.status();
      }
      if (!tree.HasKey(path)) {
        return Refused(hive, "create key", path);
      }
      return false;
    }
    auto created = tree.CreateKey(path);
    if (!created.ok()) {
      return created.status();
    }
    disposition = *created;
    return disposition == KeyDisposition::Created;
  });
  if (!status.ok()) {
    return status;
  }
  return disposition;
}

Status TreeRegistry::DeleteKey(RegistryHive hive, const std::string& path) {
  if (!CanWrite(hive)) {
    return Refused(hive, "delete key", path);
  }
  return WriteHive(hive, [&](HiveTree& tree) -> Result<bool> {
    PLAT_RETURN_IF_ERROR(tree.DeleteKey(path));
    return true;
  });
}

Status TreeRegistry::SetValue(RegistryHive hive, const std::string& path, const std::string& name,
                              DWORD type, const std::string& data) {
  if (!CanWrite(hive)) {
    return Refused(hive, "set value of", path);
  }
  return WriteHive(hive, [&](HiveTree& tree) -> Result<bool> {
    PLAT_RETURN_IF_ERROR(tree.SetValue(path, name, type, data));
    return true;
  });
}

Status TreeRegistry::DeleteValue(RegistryHive hive, const std::string& path,
                                 const std::string& name) {
  if (!CanWrite(hive)) {
    return Refused(hive, "delete value of", path);
  }
  return WriteHive(hive, [&](HiveTree& tree) -> Result<bool> {
    PLAT_RETURN_IF_ERROR(tree.DeleteValue(path, name));
    return true;
  });
}

}  // namespace detail
}  // namespace plat
