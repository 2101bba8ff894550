#pragma once

// The automatic update of the installed suite, run once per browser process by the channel control
// before it first reaches the hub.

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

// Fetches the portal's manifest, installs what is newer and answers the resulting state.
int CheckAndApplyUpdate();

}  // namespace vexaclient
