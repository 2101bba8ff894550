// What the channel library keeps for the whole browser process: the hub references, whether an
// initialisation reached the hub, and the outcome of the process's one update check. The
// library owns one ChannelState and hands it to every Chunnel it makes; tests make their own.
// Touched only on the browser's UI thread.
#pragma once

#include <functional>

#include "channel/control/hub_link.h"
#include "channel/update/update_check.h"
#include "platform/base/win_types.h"

namespace vexaclient {

// The update flag mapping that keeps two processes from updating at once.
constexpr char kUpdateFlagName[] = "VEXAClientUpdateMutexRunning";
constexpr plat::DWORD kUpdateFlagSizeBytes = 64;

struct ChannelState {
  HubLink hub;
  // Set once a VEXAInitialize reached the hub; never cleared in the life of the process.
  bool initialized = false;
  // Set when this process has run the update check.
  bool update_ran = false;
  // The check's result (UpdateState), kUpdateNotRun until it ran.
  int update_state = kUpdateNotRun;
  // The update flag while the check runs.
  plat::HANDLE update_flag = nullptr;
  // The update check; the updater's own unless a test replaces it.
  std::function<int()> update_check = &CheckAndApplyUpdate;
};

}  // namespace vexaclient
