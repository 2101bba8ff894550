// VEXASetup.exe: installs the suite from its own folder (no arguments) or uninstalls it (any
// argument; the uninstall entry passes "UNINSTALL"). Exit status: 0 done, 1 failed, 2 declined.
#include <string>

#include "installer/setup_app.h"

int main(int argc, char** argv) {
  // The switches reach the program as argv entries; the command line sees them joined.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    command_line += (i > 1 ? " " : "") + std::string(argv[i]);
  }
  return static_cast<int>(
      vexasetup::RunSetup(command_line, vexasetup::OptionsFromSettings()));
}
