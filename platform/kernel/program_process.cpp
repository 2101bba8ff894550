// Starting, waiting for and ending the machine's programs: the waits run on the machine's clock
// in short slices, since a child's end cannot be waited for together with a time limit.
#include "platform/kernel/program_process.h"

#include <algorithm>
#include <cstdint>

#include "platform/base/win_error.h"
#include "platform/kernel/host_spawn.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

constexpr std::int64_t kPollMicros = 10000;

// Polls done() every kPollMicros until it holds or timeout_ms have passed; its last answer.
template <typename Done>
bool PollUntil(Done done, DWORD timeout_ms) {
  Clock& clock = CurrentMachine().clock();
  const std::int64_t deadline =
      clock.MonotonicMicros() + static_cast<std::int64_t>(timeout_ms) * 1000;
  for (;;) {
    if (done()) {
      return true;
    }
    const std::int64_t now = clock.MonotonicMicros();
    if (now >= deadline) {
      return false;
    }
    clock.SleepUntil(std::min(deadline, now + kPollMicros));
  }
}

}  // namespace

Result<pid_t> StartProgram(const std::string& windows_program,
                           const std::vector<std::string>& arguments) {
  Machine& machine = CurrentMachine();
  Result<std::string> host = machine.ResolvePath(windows_program);
  if (!host.ok()) {
    return host.status();
  }
  Result<EntryInfo> info = machine.fs().Stat(*host);
  if (!info.ok() || info->kind != EntryKind::File) {
    return Status::Error(kErrorFileNotFound,
                         "start " + GbkToUtf8(windows_program) + ": no such program");
  }
  // The machine's programs read their arguments as UTF-8, as a host program does.
  std::vector<std::string> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(GbkToUtf8(argument));
  }
  SpawnOptions options;
  options.environment_overrides.push_back("VEXA_MACHINE=" + machine.root());
  return SpawnProcess(*host, argv, options);
}

Result<int> WaitForProgram(pid_t pid, DWORD timeout_ms) {
  int exit_code = -1;
  if (!PollUntil([&] { return ProcessExited(pid, &exit_code); }, timeout_ms)) {
    return Status::Error(kWaitTimeout, "the program (process " + std::to_string(pid) +
                                           ") still runs after " + std::to_string(timeout_ms) +
                                           " ms");
  }
  return exit_code;
}

void EndProgram(pid_t pid) {
  if (KillProcess(pid)) {
    ReapInBackground(pid);
  }
}

std::size_t EndProcessesOfProgram(const std::string& windows_program, DWORD timeout_ms) {
  Machine& machine = CurrentMachine();
  Result<std::string> host = machine.ResolvePath(windows_program);
  Result<EntryInfo> info = host.ok() ? machine.fs().Stat(*host) : Result<EntryInfo>(host.status());
  if (!info.ok()) {
    return 0;
  }
  std::vector<pid_t> running;
  auto none_left = [&] {
    running = ProcessesRunningFile(info->device, info->inode);
    for (pid_t pid : running) {
      (void)KillProcess(pid);
    }
    return running.empty();
  };
  (void)PollUntil(none_left, timeout_ms);
  return running.size();
}

}  // namespace plat
