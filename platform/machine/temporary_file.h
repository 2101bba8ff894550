// Temporary files beside a file that is replaced whole ("write a temporary file, flush, rename
// it over the target"), and the removal of those a killed writer left behind. They hold the
// target's next content (stores of keys, hives), so they are created new with mode 0600, and a
// stale one is removed rather than left to keep secrets the target has since dropped.
#pragma once

#include <memory>
#include <string>

#include "platform/base/status.h"
#include "platform/machine/file_system.h"

namespace plat {

// A created temporary file: its host path and the open file, empty at creation.
struct TemporaryFile {
  std::string path;
  std::unique_ptr<File> file;
};

// Creates "<target>.tmp<pid>-<n>" beside target (a host path), with a number unique in this
// process. Always a new file: a name that is taken (left by an earlier process that had this
// pid) is skipped, never truncated, so the file gets mode 0600 whatever the old one had.
// Errors: those of FileSystem::Open, or kErrorFileExists when several names in a row are taken.
Result<TemporaryFile> CreateTemporaryBeside(FileSystem& fs, const std::string& target);

// Ends a temporary file whose content was written with status written: flushes and closes it
// and renames it over target. When written or any step fails, the temporary file is removed and
// the first failure returned (target is then untouched). The folder is not flushed: the caller
// does that once for all the renames it makes there.
Status ReplaceWithTemporary(FileSystem& fs, TemporaryFile& temporary, Status written,
                            const std::string& target);

// Removes every "<target>.tmp<pid>-<n>" beside target whose process has ended (its /proc entry
// is gone): only a killed writer leaves one, and nobody will rename it any more. Files of this
// process and of every other running one stay, since their writer may still be at work; so does
// every name of another shape. Requires: every writer of target runs on this host in this pid
// namespace (the machine root is not shared between containers). Returns the first failure to
// list the folder or to remove a stale file; it goes on past a failed removal.
Status RemoveStaleTemporaryFiles(FileSystem& fs, const std::string& target);

}  // namespace plat
