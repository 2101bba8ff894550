// Bringing a dialog to the foreground even when another thread or process owns the foreground
// window: the identity dialogs may open in the hub's process while the browser is in front.
#pragma once

#include "platform/kernel/message_queue.h"

namespace vexa {

// Makes hwnd the foreground window. When the current foreground window belongs to another
// thread, that thread's input is attached to hwnd's thread for the switch and detached again,
// since Windows refuses the switch otherwise. Nothing is reported.
void BringToForeground(plat::HWND hwnd);

}  // namespace vexa
