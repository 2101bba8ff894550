// The channel library's settings beside the suite's shared ones (the portal host and the
// messaging password suffix, foundation/identity_common/shared_settings.h): how long the
// control waits where a browser page expects it to pause.
#pragma once

namespace vexaclient {

// [vexaclient] InitWaitMs (default 2000): the wait before a lazy initialisation, and after
// VEXAUninitialize has asked the hub to end.
int InitWaitMs();
// [vexaclient] ShortWaitMs (default 500): the wait before SendIMMsg's lazy initialisation, and
// before Logout tears the identity state down.
int ShortWaitMs();

// Waits milliseconds on the machine's clock (nothing for zero or less).
void WaitMilliseconds(int milliseconds);

}  // namespace vexaclient
