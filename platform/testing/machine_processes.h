// Finding and ending the processes that run on an emulated machine, from outside: every program
// started on a machine (by COM activation, the installer, a test) carries the machine's root in
// its VEXA_MACHINE, which /proc shows whatever its parent is. TempMachine ends them when it goes,
// so that no server outlives the test that started it, also when the test fails.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>

namespace plat {
namespace testing {

// The processes other than this one whose environment has VEXA_MACHINE=machine_root.
std::set<pid_t> MachineProcesses(const std::string& machine_root);

// Kills those processes (SIGKILL), again as long as new ones appear (a client killed while it
// starts a server), and waits until none is left or 10 s have passed; the ones still running.
std::set<pid_t> EndMachineProcesses(const std::string& machine_root);

}  // namespace testing
}  // namespace plat
