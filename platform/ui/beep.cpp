/*
 * Rejects frequencies outside 37..32767 Hz. Otherwise it records a Beep event with frequency and
 * duration on the current machine's front-end and returns at once.
 */
#include "platform/ui/beep.h"

#include <string>

#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"

namespace plat {

BOOL Beep(DWORD frequency_hz, DWORD duration_ms) {
  // The duration is never checked; 36 or 32768 Hz fails.
  if (frequency_hz < 37 || frequency_hz > 32767) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  (void)CurrentMachine().front_end().Record(
      FrontEndEvent{"Beep", "", std::to_string(frequency_hz) + " Hz " +
                                    std::to_string(duration_ms) + " ms", ""});
  return kTrue;
}

}  // namespace plat
