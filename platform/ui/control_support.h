// Helpers the control implementations share: the WM_NOTIFY route to the parent dialog, the
// check that a person can reach a control, and the case-insensitive byte order of lists.
// Not for code outside platform/ui.
#pragma once

#include <string>

#include "platform/ui/controls.h"

namespace plat {
namespace ui_internal {

// Sends notification (id_from filled in) to control's parent dialog; 0 when the parent is not a
// dialog (the notification is dropped).
LRESULT NotifyParent(const Window& control, Notification notification);

// A person can click or type only in an enabled, visible control.
bool PersonCanReach(const Window& control);

// Byte order of texts without regard to ASCII case (<0, 0, >0), as sorted lists compare.
int CompareNoCase(const std::string& a, const std::string& b);

}  // namespace ui_internal
}  // namespace plat
