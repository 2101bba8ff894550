// The Windows registry calls (RegOpenKeyExA and the rest) as the suite's components make them,
// served by the current machine's registry. Return codes are LSTATUS values with their Windows
// meaning: 0 success, 2 not found, 5 access denied, 6 invalid handle, 87 invalid parameter,
// 234 more data, 259 no more items, 1015 a damaged hive file, 1018 the key was deleted.
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
//
// An HKEY other than a predefined one is a handle in the process's handle table: a closed,
// foreign or non-registry handle gives 6, never a crash. A handle names its key by path; it
// belongs to the process, as on Windows, and is served by whichever machine is current when it
// is used. Every call is thread-safe.
#pragma once

#include <cstdint>

#include "platform/base/win_error.h"
#include "platform/base/win_types.h"

namespace plat {

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES;  // accepted and ignored: the emulated registry keeps no ACLs

// The predefined keys, with the values Windows gives them.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});
// Exists on Windows but not on the emulated machine: every call with it gives 6.
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003u});

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights (REGSAM); the standard and generic rights are in win_types.h.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// RegCreateKeyExA options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens sub_key (NULL or "": the key of key itself, as a new handle) with access sam.
// *result is the new handle, or NULL on failure. 2 when the key is missing; 5 when sam asks to
// change HKEY_LOCAL_MACHINE and the user is not an administrator.
LSTATUS RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, REGSAM sam, PHKEY result);

// Opens sub_key, creating it and every missing key above it. *disposition (when not NULL) says
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Classes and security are ignored; a volatile
// key is kept like any other.
LSTATUS RegCreateKeyExA(HKEY key, const char* sub_key, DWORD reserved, char* class_name,
                        DWORD options, REGSAM sam, SECURITY_ATTRIBUTES* security, PHKEY result,
                        DWORD* disposition);

// Closes a handle from RegOpenKeyExA or RegCreateKeyExA; a predefined key closes as a no-op.
LSTATUS RegCloseKey(HKEY key);

// Reads value_name (NULL or "": the default value). With data NULL and size not NULL, *size
// becomes the value's length; with data, *size is the buffer's length on entry and the value's
// length on return, and a buffer too small gives 234 (the buffer's content is then undefined).
// The bytes come back exactly as stored: a REG_SZ written without its NUL has none.
LSTATUS RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* size);

// Stores size bytes of data as value_name (NULL or "": the default value) with type. The bytes
// are kept exactly: nothing is added to or cut from a string type.
LSTATUS RegSetValueExA(HKEY key, const char* value_name, DWORD reserved, DWORD type,
                       const BYTE* data, DWORD size);

LSTATUS RegDeleteValueA(HKEY key, const char* value_name);

// Deletes sub_key of key ("" deletes key itself). As on Windows NT, a key with subkeys is not
// deleted: 5.
LSTATUS RegDeleteKeyA(HKEY key, const char* sub_key);

// Deletes sub_key of key (not empty) with every key and value below it, deepest keys first
// (RegDeleteTree). 2 when sub_key is missing; on another failure what is already deleted stays
// deleted and the failure is returned.
LSTATUS RegDeleteTreeA(HKEY key, const char* sub_key);

// The index-th value of key, in creation order. *name_size is the name buffer's length in bytes
// (its NUL included) on entry and the name's length without NUL on return; data and size follow
// RegQueryValueExA. A name or data buffer too small gives 234; past the last value 259.
LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* size);

// The index-th subkey of key, in creation order; name sizes as RegEnumValueA. The class comes
// back empty and the write time as zero.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD* reserved,
                      char* class_name, DWORD* class_size, FILETIME* last_write_time);

// Counts and longest lengths (in bytes, without NUL) of key's subkeys and values. Every output
// may be NULL. The class is empty, the security descriptor size and write time zero.
LSTATUS RegQueryInfoKeyA(HKEY key, char* class_name, DWORD* class_size, DWORD* reserved,
                         DWORD* subkey_count, DWORD* max_subkey_name, DWORD* max_class,
                         DWORD* value_count, DWORD* max_value_name, DWORD* max_value_data,
                         DWORD* security_descriptor_size, FILETIME* last_write_time);

}  // namespace plat
