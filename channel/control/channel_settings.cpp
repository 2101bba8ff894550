// The waits go through the machine's clock, so a machine whose settings shorten them serves
// tests without real pauses.
#include "channel/control/channel_settings.h"

#include <cstdint>

#include "platform/machine/machine.h"

namespace vexaclient {
namespace {

constexpr char kSection[] = "vexaclient";

int WaitSetting(const char* name, int fallback) {
  const int value = plat::CurrentMachine().settings().GetInt(kSection, name, fallback);
  return value >= 0 ? value : fallback;
}

}  // namespace

int InitWaitMs() { return WaitSetting("InitWaitMs", 2000); }

int ShortWaitMs() { return WaitSetting("ShortWaitMs", 500); }

void WaitMilliseconds(int milliseconds) {
  if (milliseconds <= 0) {
    return;
  }
  plat::Clock& clock = plat::CurrentMachine().clock();
  clock.SleepUntil(clock.MonotonicMicros() + static_cast<std::int64_t>(milliseconds) * 1000);
}

}  // namespace vexaclient
