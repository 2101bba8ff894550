// A stand-in for the user's own programs (the word processor, the spreadsheet, the text editor,
// the calculator), which the emulated machine does not have. A test links it under each program
// name and names those links in the machine's [shell] settings; each start appends one line to
// run/started_programs.log of the machine in VEXA_MACHINE: the name it was started under, then
// its arguments, tab-separated. It then ends.
#include <string>

#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  if (argc < 1) {
    return 1;
  }
  std::string line = argv[0];
  const std::size_t slash = line.rfind('/');
  if (slash != std::string::npos) {
    line = line.substr(slash + 1);
  }
  for (int i = 1; i < argc; ++i) {
    line += '\t';
    line += argv[i];
  }
  line += '\n';
  plat::Machine& machine = plat::CurrentMachine();
  auto log = machine.fs().Open(machine.RunFolder() + "/started_programs.log",
                               plat::OpenMode::Append);
  if (!log.ok()) {
    return 1;
  }
  const bool written = (*log)->Append(line.data(), line.size()).ok();
  return (*log)->Close().ok() && written ? 0 : 1;
}
