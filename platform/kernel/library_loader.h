// Loading plain libraries by Windows path, as LoadLibraryA, GetProcAddress and FreeLibrary do:
// the path is resolved on the current machine (without regard to case) and the file is opened
// with the host's dynamic loader. For libraries outside the suite that a component calls by
// export name; COM servers go through the activation calls instead.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

struct LibraryModule;
using HMODULE = LibraryModule*;
using FARPROC = void (*)();

// Loads the library at windows_path (GBK); a bare file name is looked for in the system
// directory. Each successful call must be balanced by one FreeLibrary. NULL with the thread's
// last error set (ERROR_MOD_NOT_FOUND, 126) when the file is missing or is not a library.
HMODULE LoadLibraryA(const char* windows_path);
// The export named name, or NULL (ERROR_PROC_NOT_FOUND, 127). Requires: module came from
// LoadLibraryA and has not been freed.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Undoes one LoadLibraryA; the code is unmapped when no load is left. FALSE for a NULL module.
BOOL FreeLibrary(HMODULE module);
// Writes the machine's system directory ("C:\WINDOWS\system32") with its NUL into buffer and
// returns its length; when it does not fit, returns the size needed (NUL included).
UINT GetSystemDirectoryA(char* buffer, UINT size);

}  // namespace plat
