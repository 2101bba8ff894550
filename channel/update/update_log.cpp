/*
 * Appends one timestamped line to VEXALog.txt in the system directory; when the path cannot be
 * mapped or the file cannot be opened it returns without a trace, and the results of the write and
 * close are ignored.
 */
#include "channel/update/update_log.h"

#include <cstdio>
#include <memory>

#include "platform/machine/machine.h"

namespace vexaclient {

void WriteLog(const std::string& message) {
  plat::Machine& machine = plat::CurrentMachine();
  const plat::LocalDateTime now = machine.clock().ToLocal(machine.clock().UtcNowMicros());
  char stamp[64];
  // The year is taken modulo 100 for a two-digit field, so 2024 prints as 24.
  std::snprintf(stamp, sizeof(stamp), "[VEXAClient][%02d/%02d/%02d %02d:%02d:%02d]    ", now.month,
                now.day, now.year % 100, now.hour, now.minute, now.second);
  const std::string line = stamp + message + "\r\n";
  auto path = machine.ResolvePath(machine.SystemDirectory() + "\\VEXALog.txt");
  if (!path.ok()) {
    return;
  }
  auto file = machine.fs().Open(*path, plat::OpenMode::Append);
  if (!file.ok()) {
    return;
  }
  (void)(*file)->Append(line.data(), line.size());
  (void)(*file)->Close();
}

}  // namespace vexaclient
