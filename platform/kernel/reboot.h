// What happens at a "reboot" of the emulated machine: renames and deletions that a program asked
// to be done then (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT, or the [rename] section of
// wininit.ini) are carried out, and a recorded reboot request is cleared. The host is never
// rebooted.
#pragma once

#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/machine/machine.h"

namespace plat {

struct PendingRename {
  std::string from;  // Windows path (GBK)
  std::string to;    // Windows path (GBK); empty: delete from
};

// Records a rename for the next reboot, after those already recorded.
Status RecordPendingRename(Machine& machine, const PendingRename& rename);
// The renames recorded so far, in order (MoveFileEx ones first, then wininit.ini's).
Result<std::vector<PendingRename>> ListPendingRenames(Machine& machine);

// Records that a program asked for a reboot (the request is shown, never performed).
Status RecordRebootRequest(Machine& machine, const std::string& reason);
bool IsRebootRequested(Machine& machine);

// Carries out the pending renames in order and clears them and the reboot request. A file
// renamed over a runnable file, or to a program's name, is made runnable first. A rename
// that fails is reported in outcome and the others still run; the result is the first failure.
Status Reboot(Machine& machine, std::vector<std::string>* outcome);

// MOVEFILE_* flags of MoveFileExA.
constexpr unsigned kMoveFileReplaceExisting = 0x1;
constexpr unsigned kMoveFileCopyAllowed = 0x2;
constexpr unsigned kMoveFileDelayUntilReboot = 0x4;

}  // namespace plat
