// Where the installer takes the suite's files from: the folder of its own program, never the
// working folder it happens to be started in (which could hold anything).
#pragma once

#include <string>

namespace vexasetup {

// The Windows path (GBK) of the folder holding this program, without a trailing backslash
// (drive Z: for a folder outside the machine's drive C:). False when it cannot be found.
bool OwnProgramFolder(std::string* folder);

}  // namespace vexasetup
