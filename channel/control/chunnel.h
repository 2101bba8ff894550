// Chunnel: the channel control portal pages create to reach the identity service and the
// messaging client in the hub, and to start local programs. It keeps no identity state of its
// own: everything goes to the hub objects of the process's ChannelState, which the control
// creates lazily, after the process's one update check.
#pragma once

#include "channel/control/channel_state.h"
#include "platform/com/unknown.h"

namespace vexaclient {

// Makes a Chunnel over state, counted in lock (may be null), and returns its interface iid in
// *object. CLASS_E_NOAGGREGATION for an outer object. Requires: state outlives the object.
plat::HRESULT CreateChunnel(ChannelState& state, plat::ServerLock* lock, plat::IUnknown* outer,
                            plat::REFIID iid, void** object);

}  // namespace vexaclient
