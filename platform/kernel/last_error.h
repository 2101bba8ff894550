// The thread's last-error code, as GetLastError and SetLastError keep it on Windows: the
// Windows-shaped calls of the layer report failures through it, and components read it straight
// after the call that failed.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

// The code the calling thread's last failing (or code-setting) call left. Thread-safe: each
// thread has its own.
DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace plat
