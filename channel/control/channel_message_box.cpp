/*
 * Shows a message box with an OK button, the library's warning icon and title.
 */
#include "channel/control/channel_message_box.h"

namespace vexaclient {

void ChannelMessageBox(const char* text) {
  (void)plat::MessageBoxA(nullptr, text, kChannelLibraryName,
                          plat::MB_OK | kChannelMessageBoxIcon);
}

}  // namespace vexaclient
