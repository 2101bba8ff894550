// WritePrivateProfileStringA over the emulated machine's files: "key=value" lines under
// "[section]" headers, as Windows keeps initialisation files such as wininit.ini. Section and
// key names compare without regard to case; the file is rewritten whole through a temporary
// file, so a process that dies while writing leaves the old text or the new one.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

// Sets key to value in section of the file at windows_path (GBK): an existing key's line is
// replaced, a new key goes at the end of its section, a missing section and a missing file are
// made. FALSE with the last error set when the file cannot be read or written, or when an
// argument is NULL or empty (deleting keys and sections is not offered).
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* windows_path);

}  // namespace plat
