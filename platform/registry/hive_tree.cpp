// The in-memory hive: key lookup by path and the Windows NT rules for creating and deleting.
#include "platform/registry/hive_tree_internal.h"

#include <algorithm>
#include <utility>

#include "platform/text/gbk.h"

namespace plat {
namespace detail {

HiveKey* HiveKey::FindSubkey(std::string_view wanted) const {
  for (const auto& subkey : subkeys) {
    if (GbkEqualsNoCase(subkey->name, wanted)) {
      return subkey.get();
    }
  }
  return nullptr;
}

std::size_t HiveKey::FindValue(std::string_view wanted) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (GbkEqualsNoCase(values[i].name, wanted)) {
      return i;
    }
  }
  return std::string::npos;
}

const char* HiveName(RegistryHive hive) {
  return hive == RegistryHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

Result<std::vector<std::string>> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty()) {
    return parts;
  }
  // GbkSplit never cuts a two-byte character whose trail byte is 0x5C.
  parts = GbkSplit(path, '\\');
  if (parts.size() > 1 && parts.back().empty()) {
    parts.pop_back();  // one trailing "\" is tolerated, as Windows does
  }
  for (const std::string& part : parts) {
    if (part.empty()) {
      return Status::Error(kErrorBadPathname, "key path " + GbkToUtf8(path) +
                                                  ": empty name between separators");
    }
    if (part.size() > kMaxKeyNameBytes) {
      return Status::Error(kErrorInvalidParameter, "key path " + GbkToUtf8(path) +
                                                       ": a name longer than 255 bytes");
    }
  }
  if (parts.size() > kMaxKeyDepth) {
    return Status::Error(kErrorInvalidParameter,
                         "key path " + GbkToUtf8(path).substr(0, 80) + "...: deeper than 512 keys");
  }
  return parts;
}

Status CheckValueName(const std::string& name) {
  if (name.size() > kMaxValueNameBytes) {
    return Status::Error(kErrorInvalidParameter, "value name longer than 16383 bytes");
  }
  return Status::Ok();
}

HiveTree::HiveTree(RegistryHive hive) : m_hive(hive), m_root(std::make_unique<HiveKey>()) {
  // These keys exist on every Windows machine; callers open them without creating them.
  Result<KeyDisposition> created = CreateKey(hive == RegistryHive::LocalMachine
                                                 ? "SOFTWARE\\Classes"
                                                 : "Software");
  (void)created;
}

HiveTree::HiveTree(RegistryHive hive, std::unique_ptr<HiveKey> root)
    : m_hive(hive), m_root(std::move(root)) {}

Status HiveTree::Error(WinError code, const char* operation, const std::string& path,
                       const std::string& detail) const {
  std::string context = std::string(operation) + " " + HiveName(m_hive);
  if (!path.empty()) {
    context += "\\" + GbkToUtf8(path);
  }
  if (!detail.empty()) {
    context += " (" + detail + ")";
  }
  return Status::Error(code, context);
}

Result<HiveKey*> HiveTree::FindKey(const std::string& path, const char* operation) const {
  auto parts = SplitKeyPath(path);
  if (!parts.ok()) {
    return parts.status();
  }
  HiveKey* key = m_root.get();
  for (const std::string& part : *parts) {
    key = key->FindSubkey(part);
    if (key == nullptr) {
      return Error(kErrorFileNotFound, operation, path);
    }
  }
  return key;
}

bool HiveTree::HasKey(const std::string& path) const { return FindKey(path, "open key").ok(); }

Result<RegistryKeyInfo> HiveTree::QueryKey(const std::string& path) const {
  auto key = FindKey(path, "query key");
  if (!key.ok()) {
    return key.status();
  }
  RegistryKeyInfo info;
  info.subkey_count = (*key)->subkeys.size();
  info.value_count = (*key)->values.size();
  for (const auto& subkey : (*key)->subkeys) {
    info.max_subkey_name_bytes = std::max(info.max_subkey_name_bytes, subkey->name.size());
  }
  for (const RegistryValue& value : (*key)->values) {
    info.max_value_name_bytes = std::max(info.max_value_name_bytes, value.name.size());
    info.max_value_data_bytes = std::max(info.max_value_data_bytes, value.data.size());
  }
  return info;
}

Result<std::string> HiveTree::EnumSubkey(const std::string& path, std::size_t index) const {
  auto key = FindKey(path, "enumerate keys of");
  if (!key.ok()) {
    return key.status();
  }
  if (index >= (*key)->subkeys.size()) {
    return Status::Error(kErrorNoMoreItems, "enumerate keys");
  }
  return (*key)->subkeys[index]->name;
}

Result<RegistryValue> HiveTree::EnumValue(const std::string& path, std::size_t index) const {
  auto key = FindKey(path, "enumerate values of");
  if (!key.ok()) {
    return key.status();
  }
  if (index >= (*key)->values.size()) {
    return Status::Error(kErrorNoMoreItems, "enumerate values");
  }
  return (*key)->values[index];
}

Result<RegistryValue> HiveTree::GetValue(const std::string& path, const std::string& name) const {
  auto key = FindKey(path, "query value of");
  if (!key.ok()) {
    return key.status();
  }
  std::size_t at = (*key)->FindValue(name);
  if (at == std::string::npos) {
    return Error(kErrorFileNotFound, "query value of", path, "value \"" + GbkToUtf8(name) + "\"");
  }
  return (*key)->values[at];
}

Result<KeyDisposition> HiveTree::CreateKey(const std::string& path) {
  auto parts = SplitKeyPath(path);
  if (!parts.ok()) {
    return parts.status();
  }
  HiveKey* key = m_root.get();
  KeyDisposition disposition = KeyDisposition::OpenedExisting;
  for (const std::string& part : *parts) {
    HiveKey* next = key->FindSubkey(part);
    if (next == nullptr) {
      auto created = std::make_unique<HiveKey>();
      created->name = part;
      next = created.get();
      key->subkeys.push_back(std::move(created));
      disposition = KeyDisposition::Created;
    }
    key = next;
  }
  return disposition;
}

Status HiveTree::DeleteKey(const std::string& path) {
  auto parts = SplitKeyPath(path);
  if (!parts.ok()) {
    return parts.status();
  }
  if (parts->empty()) {
    return Error(kErrorAccessDenied, "delete key", path, "the root of a hive");
  }
  HiveKey* parent = m_root.get();
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    parent = parent->FindSubkey((*parts)[i]);
    if (parent == nullptr) {
      return Error(kErrorFileNotFound, "delete key", path);
    }
  }
  for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
    if (GbkEqualsNoCase((*it)->name, parts->back())) {
      if (!(*it)->subkeys.empty()) {
        // Windows NT deletes only a key without subkeys; callers delete trees bottom-up.
        return Error(kErrorAccessDenied, "delete key", path, "it has subkeys");
      }
      parent->subkeys.erase(it);
      return Status::Ok();
    }
  }
  return Error(kErrorFileNotFound, "delete key", path);
}

Status HiveTree::SetValue(const std::string& path, const std::string& name, DWORD type,
                          const std::string& data) {
  PLAT_RETURN_IF_ERROR(CheckValueName(name));
  auto key = FindKey(path, "set value of");
  if (!key.ok()) {
    return key.status();
  }
  std::size_t at = (*key)->FindValue(name);
  if (at == std::string::npos) {
    (*key)->values.push_back(RegistryValue{name, type, data});
  } else {
    // The stored name keeps the case it was created with, as on Windows.
    (*key)->values[at].type = type;
    (*key)->values[at].data = data;
  }
  return Status::Ok();
}

Status HiveTree::DeleteValue(const std::string& path, const std::string& name) {
  auto key = FindKey(path, "delete value of");
  if (!key.ok()) {
    return key.status();
  }
  std::size_t at = (*key)->FindValue(name);
  if (at == std::string::npos) {
    return Error(kErrorFileNotFound, "delete value of", path, "value \"" + GbkToUtf8(name) + "\"");
  }
  (*key)->values.erase((*key)->values.begin() + static_cast<std::ptrdiff_t>(at));
  return Status::Ok();
}

}  // namespace detail
}  // namespace plat
