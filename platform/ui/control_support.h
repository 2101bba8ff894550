// Helpers the control implementations share: the WM_NOTIFY route to the parent dialog, the
// check that a person can reach a control, an edit field's selection rules, and the
// case-insensitive byte order of lists.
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

// An edit field's selection after EM_SETSEL (start, end) on a text of length bytes: start -1
// removes the selection and leaves the caret at its end; end -1 reaches the end of the text;
// positions past the end stop there; a backward pair is put in order.
void SelectInText(int length, int start, int end, int* sel_start, int* sel_end);

// Byte order of texts without regard to ASCII case (<0, 0, >0), as sorted lists compare.
int CompareNoCase(const std::string& a, const std::string& b);

}  // namespace ui_internal
}  // namespace plat
