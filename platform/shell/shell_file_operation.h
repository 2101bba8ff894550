// SHFileOperationA of the emulated machine, for deletion: a file or a folder with everything in
// it, into the machine's recycle bin (C:\RECYCLER) when undo is allowed, else for good. Wildcards
// are refused: the suite's callers name whole paths, and a pattern must never widen a delete.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;

constexpr WORD FOF_SILENT = 0x4;
constexpr WORD FOF_NOCONFIRMATION = 0x10;
constexpr WORD FOF_ALLOWUNDO = 0x40;
constexpr WORD FOF_NOERRORUI = 0x400;

struct SHFILEOPSTRUCTA {
  void* hwnd = nullptr;
  UINT wFunc = 0;
  const char* pFrom = nullptr;  // list of paths, each NUL-terminated, ended by a second NUL
  const char* pTo = nullptr;
  WORD fFlags = 0;
  BOOL fAnyOperationsAborted = 0;
  void* hNameMappings = nullptr;
  const char* lpszProgressTitle = nullptr;
};

// 0 on success, else a Windows error code (2 when a path does not exist, 123 for a wildcard,
// 50 for an operation other than FO_DELETE, 5 for a path, or a recycle bin, that leads outside
// the machine's root through a link or drive Z:). Paths are Windows paths on the current
// machine.
int SHFileOperationA(SHFILEOPSTRUCTA* operation);

}  // namespace plat
