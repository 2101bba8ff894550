// What binds a downloaded file to its manifest entry besides its signature. A signature covers
// the bytes alone: without this, whoever controls a download host (or the manifest) could
// serve any file the publisher ever signed under the entry's name, an older release (a
// rollback) or another of its libraries.
#pragma once

#include <string>

#include "channel/update/update_list.h"
#include "platform/base/status.h"

namespace vexaclient {

// Holds the staged file (already trusted) to its entry: its version record must name the
// entry's file (OriginalFilename, without regard to case) and give the entry's version
// (ProductVersion, number by number), and that version must be newer than the one of the
// installed file at installed_path, when that file has one. A file that will be run, loaded or
// registered (a name ending in exe, ocx or dll in any letter case, or an entry to register)
// must carry a record; a file of another kind without one has only its signature to pass.
// kErrorInvalidData, with the staged path and why, when the file fails. Paths: Windows paths.
plat::Status CheckAgainstEntry(const CUpdateItem& item, const std::string& staged_path,
                               const std::string& installed_path);

}  // namespace vexaclient
