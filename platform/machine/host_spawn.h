// Starting a host program detached from the caller, in one place, for the shell's execute call.
#pragma once

#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {

// Starts program (a host path, or a name looked up in PATH) with arguments (argv[1] on), in a
// new session, stdin from /dev/null, the environment of this process plus environment_overrides
// ("NAME=value", replacing a variable of that name), in working_folder when not empty. Does not
// wait for it; the child is reaped in the background. Errors: kErrorFileNotFound when the
// program does not exist, kErrorAccessDenied when it cannot be run, kErrorPathNotFound for a
// working folder that does not exist.
Status SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment_overrides,
                     const std::string& working_folder);

}  // namespace plat
