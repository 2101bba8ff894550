// The Windows registry calls over the current machine's Registry. Open keys are entries of the
// process's handle table, so a stale or foreign HKEY is caught there.
#include "platform/registry/registry_api.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/kernel/handle_table.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"

namespace plat {
namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                WRITE_DAC | WRITE_OWNER;

// An open key: the key it names and the rights it was opened with.
class RegistryKeyObject final : public KernelObject {
 public:
  RegistryKeyObject(RegistryHive hive, std::string path, REGSAM access)
      : m_hive(hive), m_path(std::move(path)), m_access(access) {}
  const char* KindName() const override { return "registry key"; }

  RegistryHive hive() const { return m_hive; }
  const std::string& path() const { return m_path; }
  REGSAM access() const { return m_access; }

 private:
  RegistryHive m_hive;
  std::string m_path;
  REGSAM m_access;
};

struct KeyRef {
  RegistryHive hive = RegistryHive::CurrentUser;
  std::string path;
  REGSAM access = KEY_ALL_ACCESS;
  bool predefined = true;
};

LSTATUS Code(const Status& status) { return static_cast<LSTATUS>(status.code()); }

Result<KeyRef> Resolve(HKEY key) {
  KeyRef ref;
  if (key == HKEY_LOCAL_MACHINE) {
    ref.hive = RegistryHive::LocalMachine;
  } else if (key == HKEY_CURRENT_USER) {
    ref.hive = RegistryHive::CurrentUser;
  } else if (key == HKEY_CLASSES_ROOT) {
    ref.hive = RegistryHive::LocalMachine;
    ref.path = "SOFTWARE\\Classes";
  } else {
    auto object = ProcessHandles().Get<RegistryKeyObject>(reinterpret_cast<HANDLE>(key));
    if (!object.ok()) {
      return object.status();
    }
    ref.hive = (*object)->hive();
    ref.path = (*object)->path();
    ref.access = (*object)->access();
    ref.predefined = false;
  }
  return ref;
}

std::string Join(const std::string& base, const char* sub_key) {
  if (sub_key == nullptr || *sub_key == '\0') {
    return base;
  }
  return base.empty() ? std::string(sub_key) : base + "\\" + sub_key;
}

// The generic rights mapped onto key rights, as Windows maps them for keys.
REGSAM MapGeneric(REGSAM sam, bool can_write) {
  REGSAM mapped = sam & ~(GENERIC_ALL | GENERIC_EXECUTE | GENERIC_WRITE | GENERIC_READ |
                          MAXIMUM_ALLOWED);
  if ((sam & (GENERIC_READ | GENERIC_EXECUTE)) != 0) {
    mapped |= KEY_READ;
  }
  if ((sam & GENERIC_WRITE) != 0) {
    mapped |= KEY_WRITE;
  }
  if ((sam & GENERIC_ALL) != 0) {
    mapped |= KEY_ALL_ACCESS;
  }
  if ((sam & MAXIMUM_ALLOWED) != 0) {
    mapped |= can_write ? KEY_ALL_ACCESS : KEY_READ;
  }
  return mapped;
}

// A handle whose key has gone reports 1018 where a missing key would report 2.
LSTATUS MissingKeyCode(Registry& registry, const KeyRef& ref, const Status& status) {
  if (status.Is(kErrorFileNotFound) && !ref.predefined &&
      registry.QueryKey(ref.hive, ref.path).status().Is(kErrorFileNotFound)) {
    return static_cast<LSTATUS>(kErrorKeyDeleted);
  }
  return Code(status);
}

// Copies text and its NUL into a caller's name buffer of *size bytes; *size becomes the length
// without NUL. 234 (and *size unchanged) when it does not fit.
LSTATUS CopyName(const std::string& text, char* name, DWORD* size) {
  if (text.size() + 1 > *size) {
    return static_cast<LSTATUS>(kErrorMoreData);
  }
  std::memcpy(name, text.data(), text.size());
  name[text.size()] = '\0';
  *size = static_cast<DWORD>(text.size());
  return static_cast<LSTATUS>(kErrorSuccess);
}

// Copies value data by RegQueryValueExA's rules.
LSTATUS CopyData(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type != nullptr) {
    *type = value.type;
  }
  auto length = static_cast<DWORD>(value.data.size());
  if (data != nullptr) {
    if (*size < length) {
      *size = length;
      return static_cast<LSTATUS>(kErrorMoreData);
    }
    std::memcpy(data, value.data.data(), length);
  }
  if (size != nullptr) {
    *size = length;
  }
  return static_cast<LSTATUS>(kErrorSuccess);
}

void ClearClass(char* class_name, DWORD* class_size) {
  if (class_name != nullptr && class_size != nullptr && *class_size > 0) {
    class_name[0] = '\0';
  }
  if (class_size != nullptr) {
    *class_size = 0;
  }
}

void ClearTime(FILETIME* time) {
  if (time != nullptr) {
    time->dwLowDateTime = 0;
    time->dwHighDateTime = 0;
  }
}

// No exception leaves a registry call: running out of memory is an error code, as on Windows.
template <typename Body>
LSTATUS Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return static_cast<LSTATUS>(kErrorNotEnoughMemory);
  } catch (...) {
    return static_cast<LSTATUS>(kErrorGenFailure);
  }
}

LSTATUS OpenChecked(Registry& registry, const KeyRef& ref, const std::string& path, REGSAM sam,
                    PHKEY result) {
  REGSAM access = MapGeneric(sam, registry.CanWrite(ref.hive));
  if ((access & kWriteRights) != 0 && !registry.CanWrite(ref.hive)) {
    return static_cast<LSTATUS>(kErrorAccessDenied);
  }
  *result = reinterpret_cast<HKEY>(
      ProcessHandles().Insert(std::make_shared<RegistryKeyObject>(ref.hive, path, access)));
  return static_cast<LSTATUS>(kErrorSuccess);
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, const char* sub_key, DWORD /*options*/, REGSAM sam,
                      PHKEY result) {
  return Guarded([&]() -> LSTATUS {
    if (result == nullptr) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    *result = nullptr;
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    std::string path = Join(ref->path, sub_key);
    auto found = registry.QueryKey(ref->hive, path);
    if (!found.ok()) {
      return MissingKeyCode(registry, *ref, found.status());
    }
    return OpenChecked(registry, *ref, path, sam, result);
  });
}

LSTATUS RegCreateKeyExA(HKEY key, const char* sub_key, DWORD /*reserved*/, char* /*class_name*/,
                        DWORD /*options*/, REGSAM sam, SECURITY_ATTRIBUTES* /*security*/,
                        PHKEY result, DWORD* disposition) {
  return Guarded([&]() -> LSTATUS {
    if (result == nullptr || sub_key == nullptr) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    *result = nullptr;
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    std::string path = Join(ref->path, sub_key);
    REGSAM access = MapGeneric(sam, registry.CanWrite(ref->hive));
    if ((access & kWriteRights) != 0 && !registry.CanWrite(ref->hive)) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    auto existing = registry.QueryKey(ref->hive, path);
    if (!existing.ok() && !existing.status().Is(kErrorFileNotFound)) {
      return Code(existing.status());
    }
    if (!existing.ok() && (ref->access & KEY_CREATE_SUB_KEY) == 0) {
      // Creating below an open key needs the right to create subkeys on that handle.
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    auto created = registry.CreateKey(ref->hive, path);
    if (!created.ok()) {
      return MissingKeyCode(registry, *ref, created.status());
    }
    LSTATUS opened = OpenChecked(registry, *ref, path, sam, result);
    if (opened == static_cast<LSTATUS>(kErrorSuccess) && disposition != nullptr) {
      *disposition = *created == KeyDisposition::Created ? REG_CREATED_NEW_KEY
                                                         : REG_OPENED_EXISTING_KEY;
    }
    return opened;
  });
}

LSTATUS RegCloseKey(HKEY key) {
  return Guarded([&]() -> LSTATUS {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) {
      return static_cast<LSTATUS>(kErrorSuccess);
    }
    auto handle = reinterpret_cast<HANDLE>(key);
    // Only a key handle may be closed here; another kind of handle stays open.
    auto object = ProcessHandles().Get<RegistryKeyObject>(handle);
    if (!object.ok()) {
      return Code(object.status());
    }
    return Code(ProcessHandles().Close(handle));
  });
}

LSTATUS RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* size) {
  return Guarded([&]() -> LSTATUS {
    if (reserved != nullptr || (data != nullptr && size == nullptr)) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if ((ref->access & KEY_QUERY_VALUE) == 0) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    auto value = registry.GetValue(ref->hive, ref->path, value_name != nullptr ? value_name : "");
    if (!value.ok()) {
      return MissingKeyCode(registry, *ref, value.status());
    }
    return CopyData(*value, type, data, size);
  });
}

LSTATUS RegSetValueExA(HKEY key, const char* value_name, DWORD reserved, DWORD type,
                       const BYTE* data, DWORD size) {
  return Guarded([&]() -> LSTATUS {
    if (reserved != 0 || (data == nullptr && size != 0)) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if ((ref->access & KEY_SET_VALUE) == 0) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    std::string bytes = size != 0 ? std::string(reinterpret_cast<const char*>(data), size)
                                  : std::string();
    Status status = registry.SetValue(ref->hive, ref->path,
                                      value_name != nullptr ? value_name : "", type, bytes);
    if (!status.ok()) {
      return MissingKeyCode(registry, *ref, status);
    }
    return static_cast<LSTATUS>(kErrorSuccess);
  });
}

LSTATUS RegDeleteValueA(HKEY key, const char* value_name) {
  return Guarded([&]() -> LSTATUS {
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if ((ref->access & KEY_SET_VALUE) == 0) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    Status status =
        registry.DeleteValue(ref->hive, ref->path, value_name != nullptr ? value_name : "");
    if (!status.ok()) {
      return MissingKeyCode(registry, *ref, status);
    }
    return static_cast<LSTATUS>(kErrorSuccess);
  });
}

LSTATUS RegDeleteKeyA(HKEY key, const char* sub_key) {
  return Guarded([&]() -> LSTATUS {
    if (sub_key == nullptr) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if (ref->predefined && *sub_key == '\0') {
      return static_cast<LSTATUS>(kErrorAccessDenied);  // a predefined key is never deleted
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    Status status = registry.DeleteKey(ref->hive, Join(ref->path, sub_key));
    if (!status.ok()) {
      return MissingKeyCode(registry, *ref, status);
    }
    return static_cast<LSTATUS>(kErrorSuccess);
  });
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* size) {
  return Guarded([&]() -> LSTATUS {
    if (name == nullptr || name_size == nullptr || reserved != nullptr ||
        (data != nullptr && size == nullptr)) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if ((ref->access & KEY_QUERY_VALUE) == 0) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    auto value = registry.EnumValue(ref->hive, ref->path, index);
    if (!value.ok()) {
      return MissingKeyCode(registry, *ref, value.status());
    }
    LSTATUS copied = CopyName(value->name, name, name_size);
    if (copied != static_cast<LSTATUS>(kErrorSuccess)) {
      return copied;
    }
    return CopyData(*value, type, data, size);
  });
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD* reserved,
                      char* class_name, DWORD* class_size, FILETIME* last_write_time) {
  return Guarded([&]() -> LSTATUS {
    if (name == nullptr || name_size == nullptr || reserved != nullptr) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if ((ref->access & KEY_ENUMERATE_SUB_KEYS) == 0) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    auto subkey = registry.EnumSubkey(ref->hive, ref->path, index);
    if (!subkey.ok()) {
      return MissingKeyCode(registry, *ref, subkey.status());
    }
    LSTATUS copied = CopyName(*subkey, name, name_size);
    if (copied == static_cast<LSTATUS>(kErrorSuccess)) {
      ClearClass(class_name, class_size);
      ClearTime(last_write_time);
    }
    return copied;
  });
}

LSTATUS RegQueryInfoKeyA(HKEY key, char* class_name, DWORD* class_size, DWORD* reserved,
                         DWORD* subkey_count, DWORD* max_subkey_name, DWORD* max_class,
                         DWORD* value_count, DWORD* max_value_name, DWORD* max_value_data,
                         DWORD* security_descriptor_size, FILETIME* last_write_time) {
  return Guarded([&]() -> LSTATUS {
    if (reserved != nullptr) {
      return static_cast<LSTATUS>(kErrorInvalidParameter);
    }
    auto ref = Resolve(key);
    if (!ref.ok()) {
      return Code(ref.status());
    }
    if ((ref->access & KEY_QUERY_VALUE) == 0) {
      return static_cast<LSTATUS>(kErrorAccessDenied);
    }
    Registry& registry = MachineRegistry(CurrentMachine());
    auto info = registry.QueryKey(ref->hive, ref->path);
    if (!info.ok()) {
      return MissingKeyCode(registry, *ref, info.status());
    }
    auto put = [](DWORD* out, std::size_t value) {
      if (out != nullptr) {
        *out = static_cast<DWORD>(value);
      }
    };
    ClearClass(class_name, class_size);
    put(subkey_count, info->subkey_count);
    put(max_subkey_name, info->max_subkey_name_bytes);
    put(max_class, 0);
    put(value_count, info->value_count);
    put(max_value_name, info->max_value_name_bytes);
    put(max_value_data, info->max_value_data_bytes);
    put(security_descriptor_size, 0);
    ClearTime(last_write_time);
    return static_cast<LSTATUS>(kErrorSuccess);
  });
}

}  // namespace plat
