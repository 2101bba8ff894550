// The single-instance flag: a named file mapping whose existence says that the identity service
// is initialised by some process of the user. Its content is never used; only who holds it.
#pragma once

#include "platform/base/win_types.h"

namespace vexa {

// The identity service's flag "VEXAMutexRunning" (16 bytes). name is not used (callers pass
// "VEXA Is Running").
//   set: creates the mapping. When it already existed (in this process or another), the new
//     handle is closed, *mapping is left as it was and the result is FALSE. Otherwise *mapping
//     gets the handle and the result is TRUE; when the mapping could not be created at all,
//     *mapping gets null, a log line says why, and the result is still TRUE, so that a failure to
//     make the flag never blocks initialisation.
//   clear: closes *mapping when it holds a handle and sets it to null; TRUE in every case.
// Requires: mapping != nullptr (otherwise set gives FALSE and clear TRUE, and nothing is made).
plat::BOOL SetRunningFlag(const char* name, bool set, plat::HANDLE* mapping);

// The same flag on a mapping of any name and size; the channel's updater keeps its own flag
// ("VEXAClientUpdateMutexRunning", 64 bytes) with it.
plat::BOOL SetNamedFlag(const char* mapping_name, plat::DWORD size_bytes, bool set,
                        plat::HANDLE* mapping);

}  // namespace vexa
