// Existence and length of files, by Windows path on the current machine.
#pragma once

#include "platform/machine/file_system.h"

namespace vexa {

// True when path (a Windows path) names an entry of the machine. mode 'F' also requires that it
// is not a folder; any other mode ('A', 'D') accepts files and folders alike. False for a null
// path or one the machine cannot resolve. Unlike the Windows file search, wildcards are not
// expanded, and a drive root or a trailing "\" is found like any folder.
bool PathExists(const char* path, char mode);

// Length in bytes of an open file (the platform's file object stands for the C library's FILE*;
// the read position is not disturbed, as the file has none). -1 when the length cannot be had.
long GetFileLength(plat::File& file);

}  // namespace vexa
