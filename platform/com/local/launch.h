// Starting the program of a LocalServer32 registration: the registry holds a Windows command line
// whose program is mapped onto the machine root; the program runs as a real process with
// "-Embedding" and with VEXA_MACHINE naming the caller's machine, so both sides share one run/.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {

class Machine;

struct LocalServerCommand {
  std::string windows_program;         // as registered (GBK)
  std::string host_program;            // resolved on the machine
  std::vector<std::string> arguments;  // after the program; "-Embedding" last
};

// Splits a LocalServer32 value into program and arguments (the program may be quoted; an
// unquoted path with spaces is taken whole up to the first argument that starts with "-" or
// "/"), resolves the program through the machine and appends "-Embedding". kErrorFileNotFound
// when the program is not there.
Result<LocalServerCommand> ParseLocalServerCommand(const std::string& registry_value,
                                                   Machine& machine);

// Starts the program as a child process with VEXA_MACHINE = machine_root; the rest of the
// environment is inherited. The child is reaped by a background thread once it ends, unless
// the caller reaps it first with LocalServerExited.
Result<pid_t> StartLocalServerProcess(const LocalServerCommand& command,
                                      const std::string& machine_root);

// Whether the child has ended (reaps it when so). Call only before ReapLocalServerLater.
bool LocalServerExited(pid_t pid);
// Hands the child to a background reaper, so a server that ends after its client leaves no
// zombie behind.
void ReapLocalServerLater(pid_t pid);

}  // namespace plat
