// The writer of the shared log file VEXALog.txt in the system directory. Processes of the suite
// append to it side by side, one whole line per call; nothing reads, rotates or truncates it.
#pragma once

#include <string>

#include "platform/base/secret_bytes.h"

namespace vexa {

// Appends "[Y-M-D h:m:s]" (local time, numbers without leading zeros) + message + CR LF to the
// log chosen by path:
//   - "": the system directory's VEXALog.txt;
//   - holding "[SYSTEM]": the file named by the text after the first "[SYSTEM]", in the system
//     directory (the text before the tag is dropped). A name with "\" or "/" or "..", or an empty
//     one, would leave that folder or name none, and the line is dropped;
//   - anything else: that Windows path.
// The line goes out in one append, so lines of concurrent writers never mix. Any failure loses
// the line silently: logging must never disturb the caller. Thread-safe.
void WriteLog(const std::string& message, const std::string& path = "");

// Secrets never go to the log.
void WriteLog(const plat::SecretBytes& message, const std::string& path = "") = delete;

// The Windows path of the log file that WriteLog would write for path, or "" when it would
// refuse it.
std::string LogFilePath(const std::string& path);

}  // namespace vexa
