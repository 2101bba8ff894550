// The channel library's lines in the shared log file VEXALog.txt of the system directory:
// "[VEXAClient][MM/DD/YY HH:MM:SS]", four blanks, the message, CR LF (local time).
#pragma once

#include <string>

namespace vexaclient {

// Appends one line in one write; a failure loses the line silently, since logging must never
// disturb the update.
void WriteLog(const std::string& message);

}  // namespace vexaclient
