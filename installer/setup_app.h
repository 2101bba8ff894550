// The installer's start: the command line chooses install (empty) or uninstall (anything else,
// "UNINSTALL" from the uninstall entry); the person confirms, then the dialog runs the job.
#pragma once

#include <string>

#include "installer/install_steps.h"

namespace vexasetup {

// How a run ended, as the program's exit status.
enum class SetupOutcome {
  Done = 0,      // installed or uninstalled
  Failed = 1,    // an error was shown
  Declined = 2,  // the person said No (or gave no answer): nothing was done
};

// command_line: the arguments joined with single blanks ("" for none).
SetupOutcome RunSetup(const std::string& command_line, const SetupOptions& options);

}  // namespace vexasetup
