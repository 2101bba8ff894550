#include "channel/update/update_check.h"

namespace vexaclient {

// Until the updater is in place nothing is ever out of date.
int CheckAndApplyUpdate() { return kUpdateNothingToDo; }

}  // namespace vexaclient
