// ShellExecuteA of the emulated machine, for starting a Windows program by name (the identity
// control opens Internet Explorer on a portal entry page). The machine has no Windows programs:
// the setting "[shell] <program name>=<host program>" of machine.ini says which host program
// stands in for a name. Every request, started or not, is appended to run/shell.log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace plat {

using HWND = void*;
using INT_PTR = std::intptr_t;

// Results below 33 are errors, with the values Windows gives them.
constexpr INT_PTR SE_ERR_FNF = 2;       // no host program for the name, or it cannot be started
constexpr INT_PTR SE_ERR_PNF = 3;       // the working folder does not exist
constexpr INT_PTR SE_ERR_NOASSOC = 31;  // a verb other than the default or "open"
constexpr INT_PTR kShellExecuteStarted = 42;  // any value above 32 means success

// Starts the host program configured for file (looked up by the whole text, then by its last
// path component, without regard to case) with parameters as ONE argument, never through a
// shell, in its own session with stdin from /dev/null, and does not wait for it. The program
// gets VEXA_MACHINE set to the current machine's root. verb: null, "" or "open". directory: a
// Windows path of the machine for the program's working folder (null: C:\). show is ignored:
// there is no screen. Returns a value above 32 when the program was started, else SE_ERR_FNF (also when no
// program is configured for the name), SE_ERR_PNF or SE_ERR_NOASSOC. Texts are GBK.
INT_PTR ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show);

// One request as run/shell.log keeps it (UTF-8 on disk, GBK here).
struct ShellLogEntry {
  std::string program;     // the name asked for
  std::string parameters;
  std::string outcome;     // "started <host program>" or "not started: <why>"
};

// The requests made on the current machine so far, by every process, oldest first.
std::vector<ShellLogEntry> ReadShellLog();

}  // namespace plat
