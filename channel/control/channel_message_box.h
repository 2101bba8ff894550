// The channel library's message box, as the framework shows it: OK button, exclamation icon,
// the library's name "VEXAClient" as its title.
#pragma once

#include "platform/ui/message_box.h"

namespace vexaclient {

constexpr char kChannelLibraryName[] = "VEXAClient";
constexpr plat::UINT kChannelMessageBoxIcon = plat::MB_ICONWARNING;  // the exclamation mark

// Shows text (GBK) through the machine's front-end and waits for the OK.
void ChannelMessageBox(const char* text);

}  // namespace vexaclient
