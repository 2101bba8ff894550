// Starting host programs, in one place: the shell's execute call and the start of local COM
// servers.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {

struct SpawnOptions {
  // "NAME=value" entries that replace (or add) variables of this process's environment.
  std::vector<std::string> environment_overrides;
  // The child's working folder; empty: this process's.
  std::string working_folder;
  // A new session with stdin from /dev/null: the program outlives the caller and never reads
  // the caller's terminal.
  bool detached = false;
  // Look a program name without "/" up in PATH.
  bool search_path = false;
};

// Starts program (a host path) with arguments (argv[1] on). The caller owns the child: it must
// reap it with ProcessExited or ReapInBackground. Errors: kErrorFileNotFound when the program
// does not exist, kErrorAccessDenied when it cannot be run, kErrorPathNotFound for a working
// folder that does not exist.
Result<pid_t> SpawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const SpawnOptions& options);
// Whether the child has ended (it is reaped when so).
bool ProcessExited(pid_t pid);
// The host path of the program this process runs (links resolved).
Result<std::string> OwnProgramHostPath();
// Whether the child has ended; when so it is reaped and *exit_code holds its exit status (a
// child ended by a signal gives 128 + the signal, as a shell reports it).
bool ProcessExited(pid_t pid, int* exit_code);
// Ends a process at once (SIGKILL). False when it cannot be signalled (gone, or not ours to end).
bool KillProcess(pid_t pid);
// The processes of this host whose program is the file with this device and inode (the
// program of each, found through /proc, is the file it runs, even when reached through a link or
// under another name). Processes whose program cannot be read (ended, or another user's) are
// not listed.
std::vector<pid_t> ProcessesRunningFile(std::uint64_t device, std::uint64_t inode);
// Waits at most timeout_ms of real time for the child to end and reaps it: its exit status
// (0..255), 128 + the signal number when a signal ended it, or -1 when it is still running then
// (the caller still owns it).
int WaitForExit(pid_t pid, long timeout_ms);
// Reaps the child whenever it ends, on a thread of its own, so it never lingers as a zombie.
void ReapInBackground(pid_t pid);

// A detached start (new session, stdin from /dev/null, PATH looked up) whose child is reaped in
// the background; the caller never waits for it.
Status SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment_overrides,
                     const std::string& working_folder);

}  // namespace plat
