// The folder under which a test process makes all its temporary folders (machine roots, test
// certificates, proxies), so that what a process leaves when it ends without running destructors
// (a crash, an _exit, a kill) is found and removed by the next test process, not left in the
// temporary folder for good.
#pragma once

#include <string>

namespace plat {
namespace testing {

// "<TMPDIR or /tmp>/vexa-test-XXXXXX", made on first use. The process holds a lock on its
// ".owner" file for its whole life; forked children share that lock, so the folder counts as in
// use until the last of them ends. Before making it, the call removes every other such folder
// whose lock is free (its processes have ended). The folder and everything in it is removed when
// the process that made it exits normally. Thread-safe.
const std::string& ProcessTempRoot();

// Removes the folders under base that ProcessTempRoot made in processes that have ended. Returns
// how many it removed.
int RemoveAbandonedTempRoots(const std::string& base);

}  // namespace testing
}  // namespace plat
