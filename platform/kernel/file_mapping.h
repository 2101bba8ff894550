// Named file mappings of the emulated machine, as the suite uses them: as flags whose existence
// says that some process of the user holds them. Only the name's lifetime is emulated; a mapping
// has no content (no caller maps a view of a paging-file mapping).
#pragma once

#include <string>

#include "platform/base/status.h"
#include "platform/base/win_types.h"
#include "platform/kernel/handle_table.h"

namespace plat {

struct SECURITY_ATTRIBUTES;

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

// Creates, or opens when it exists, a mapping backed by the paging file (file must be
// INVALID_HANDLE_VALUE; no file handles exist here, so any other value is ERROR_INVALID_HANDLE).
// The named object exists on the whole machine, for every process of the user, from its creation
// until the creating handle is closed or its process ends, crash included.
//   - New object: a handle; last error 0.
//   - The name exists (in this process or another): a handle that does not keep the object alive,
//     last error ERROR_ALREADY_EXISTS (183). Callers that test for the flag close it at once.
//   - name null or empty: an unnamed mapping that nobody else can find; last error 0.
//   - Failure: null; last error ERROR_INVALID_PARAMETER (87) for a zero size or a protection
//     other than PAGE_READONLY/PAGE_READWRITE, or the error that kept the lock file from being
//     made (for example ERROR_PATH_NOT_FOUND when the machine's run/ folder is gone).
// Names are compared exactly (Windows object names are case-sensitive). security is ignored.
// Thread-safe.
HANDLE CreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES* security, DWORD protect,
                          DWORD maximum_size_high, DWORD maximum_size_low, const char* name);

// The lock file that stands for the named object name in run_folder (a host path). Every byte of
// the name outside [A-Za-z0-9_.-] is written as %XX, so two names never share a file and no name
// can leave the folder.
std::string NamedObjectLockPath(const std::string& run_folder, const std::string& name);

}  // namespace plat
