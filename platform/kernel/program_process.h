// Programs of the machine as host processes: started by their Windows path on the current
// machine, waited for with a time limit, and ended by the program file they run. Ending goes by
// the file itself, never by a name, so only the processes of that one installed program are hit
// (what "taskkill /IM <name>" does for every program of that name).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/win_types.h"

namespace plat {

// Starts the program at windows_program (GBK, resolved on the current machine) with arguments
// (GBK, argv[1] on; handed over as UTF-8), with VEXA_MACHINE naming the current machine. The caller owns the child: it waits for it with
// WaitForProgram or ends it with EndProgram. Errors: kErrorFileNotFound when no file is there,
// kErrorAccessDenied when it cannot be run.
Result<pid_t> StartProgram(const std::string& windows_program,
                           const std::vector<std::string>& arguments);

// Waits at most timeout_ms of the machine's clock for the child to end and gives its exit status
// (128 + the signal for a child ended by a signal). kWaitTimeout when it still runs then; it is
// left running.
Result<int> WaitForProgram(pid_t pid, DWORD timeout_ms);

// Ends a child at once and reaps it.
void EndProgram(pid_t pid);

// Ends every process of the host whose program is the file at windows_program, whoever started
// it, and waits at most timeout_ms of the machine's clock until none is left. The number of
// those still running then (0: none, also when the file does not exist).
std::size_t EndProcessesOfProgram(const std::string& windows_program, DWORD timeout_ms);

}  // namespace plat
