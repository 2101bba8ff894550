// CopyFileA of the emulated machine. The copy is written to a temporary file beside the target
// and renamed over it, so a failed copy leaves the previous file whole, and a process that runs
// or has loaded the old file keeps its own copy (a file truncated in place under a mapped
// library would crash its process). The copy is runnable when its source is, when the file it
// replaces is, or when its name is a program's.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

// Copies the file at existing over new_file (Windows paths, GBK, of the current machine).
// fail_if_exists: an existing new_file is left alone and the call fails with ERROR_FILE_EXISTS.
// FALSE with the thread's last error set: 2 or 3 when the source or the target's folder is
// missing, 5 when access is refused, 32 when both paths name one file (nothing is touched), or
// the code of the failing read or write.
BOOL CopyFileA(const char* existing, const char* new_file, BOOL fail_if_exists);

}  // namespace plat
