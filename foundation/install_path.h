// The identity library's data folder (the install path): where it is registered, its default for
// each Windows version, the folder tree it holds (SysData, Log, Temp and one folder per local
// user) and the permanent deletion of a user's data.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/win_types.h"
#include "platform/registry/registry_api.h"

namespace vexa {

// ReadInstallPath's buffer: 255 characters and the NUL.
constexpr std::size_t kInstallPathBufferBytes = 256;
// The identity service keeps the install path in a field of 127 bytes and its NUL; a longer path
// would not fit there, so GetInstallPath treats it as unreadable (no path) by default.
constexpr std::size_t kInstallPathFieldChars = 127;

// With useDefault, the default install path for osName: the system drive's root +
// "Program Files\QRN\VEXA" for the machine-wide versions (Win32s, 9x, NT 4), the expansion of
// "%USERPROFILE%" + "\QRN\VEXA" from Windows 2000 on. Without it, what ReadInstallPath reads under
// the root for osName. "" for any other name ("Unknown" included), for a value that cannot be read
// and for a path longer than maxChars.
std::string GetInstallPath(const std::string& osName, std::string kind, bool useDefault,
                           std::size_t maxChars = kInstallPathFieldChars);

// Reads the product key's "Security Path" when kind is "SECURITY", else its "Install Path", under
// root, into out (kInstallPathBufferBytes). The value's type is not looked at; its text ends at
// its first NUL or its last byte. True when the key opened and the value was read; out then holds
// the text with a NUL. False (out all zeros) when either failed or when the text is longer than
// maxChars (at most 255), so a caller never gets a path cut short or an unterminated buffer.
bool ReadInstallPath(char out[kInstallPathBufferBytes], plat::HKEY root, const std::string& kind,
                     std::size_t maxChars = kInstallPathBufferBytes - 1);

// Creates the data folder tree, one folder level per step, leaving existing folders alone: the
// folder that holds installPath (unless it is a drive root), installPath itself, then its
// "SysData", "Log" and "Temp". 1 when every one of them is a folder afterwards; 0 when a step
// failed (the later steps still run) and for an empty installPath, which names no folder.
int MakeDirTree(const std::string& installPath);

// Makes installPath + "\SysData\" + userNo exist (one level). TRUE when it is a folder afterwards.
// FALSE for a userNo that is not exactly six ASCII digits (a user number is never anything else,
// and nothing else may become part of a path) or an empty installPath.
plat::BOOL MakeUserDataDir(const std::string& userNo, const std::string& installPath);

// Deletes the file or folder (with everything in it) at path, for good: deleted key material
// must not wait in a recycle bin. A link inside a folder is removed, never followed. Refuses
// (FALSE, nothing touched) an empty, relative, drive-root or wildcard path and one with "." or
// ".." components. FALSE when nothing is there or something could not be deleted (the rest is
// still deleted).
plat::BOOL DeletePath(const std::string& path);

}  // namespace vexa
