// The two message boxes of the identity library, put to the machine's front-end without an owner
// window.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace vexa {

// One OK button, with the icon the caller gives (an MB_ICON* value, 0 for none). IDOK, or 0
// when the front-end could not show it.
int MessageBoxOk(const plat::CString& text, const plat::CString& caption, plat::UINT icon = 0);

// Yes and No buttons, question icon, No preselected. IDYES or IDNO; a box that could not be
// answered counts as the preselected No.
int MessageBoxYesNo(const plat::CString& text, const plat::CString& caption);

}  // namespace vexa
