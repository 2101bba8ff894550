// The run right of a file put in place on the machine. Windows runs a program by its name; this
// host runs it by its file mode, which neither a new file (mode 0600) nor a rename carries over
// from the file it replaces. Whatever writes a file over another one, or writes a program,
// gives it its run right here first, so a replaced program stays runnable.
#pragma once

#include <string>

#include "platform/base/status.h"
#include "platform/machine/file_system.h"

namespace plat {

// Whether name (a file name or a path) is a program's: it ends in ".exe", in any letter case.
bool IsProgramFileName(const std::string& name);

// Makes the file at file (a host path) runnable before it is put at target (a host path) when
// its place asks for it: the file now at target is runnable, or target's name is a program's.
// A run right file already has is kept; nothing is ever made unrunnable. Errors: those of
// Stat and SetExecutable on file.
Status CarryRunRight(FileSystem& fs, const std::string& file, const std::string& target);

}  // namespace plat
