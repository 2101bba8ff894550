// The automatic update of the installed suite, run once per browser process by the channel control
// before it first reaches the hub.
#pragma once

#include "channel/update/update_list.h"

namespace vexaclient {

// The update states the channel control keeps for the rest of the process.
enum UpdateState {
  kUpdateNotRun = -1,
  kUpdateDeclined = 0,
  kUpdateNothingToDo = 1,
  kUpdateRestartBrowser = 2,
  kUpdateRebootPending = 3,
  kUpdateRebooting = 4,
};

// Fetches the portal's manifest, installs what is newer and answers the resulting state. First
// it finishes what a killed earlier run left (the registrations of its journal).
int CheckAndApplyUpdate();

// Steps 1 and 2 of the check: fetches "<[vexa] server_host>/update/AutoUpdate.xml" over HTTPS
// (an explicit port in the host is used), parses it into list and analyses it against the
// system directory. False when the manifest cannot be fetched or is larger than the parser
// takes.
bool FetchUpdateList(CUpdateList* list);

// Asks for a reboot of the machine (recorded by the layer, never forced on the applications).
bool RebootSystem();

}  // namespace vexaclient
