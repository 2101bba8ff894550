// Beep of the emulated machine: the tone is put to the front-end, which records it ("Beep" with
// the frequency and length). It returns at once; nothing in the system waits on the tone.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

// TRUE; FALSE for a frequency outside 37..32767 Hz (ERROR_INVALID_PARAMETER), as Windows.
BOOL Beep(DWORD frequency_hz, DWORD duration_ms);

}  // namespace plat
