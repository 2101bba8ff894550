// The scripted front-end: answers come from a script file, and everything shown is appended to
// a transcript in the machine's run/ folder, so that the answers and the record are shared by
// every process of the machine (the identity dialogs open in the hub's process).
#pragma once

#include <memory>
#include <string>

#include "platform/machine/file_system.h"
#include "platform/machine/front_end.h"

namespace plat {

// script_path: host path of the script (may be empty: no answers). run_folder: host folder that
// holds the transcript and the script position.
std::unique_ptr<FrontEnd> NewScriptedFrontEnd(FileSystem& fs, const std::string& script_path,
                                              const std::string& run_folder);

}  // namespace plat
