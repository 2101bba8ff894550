// Starting the user's office programs for a page: the word processor and the spreadsheet
// through the programs registered for ".doc" and ".xls" files, the text editor and the
// calculator by their names, all through the machine's shell.
#pragma once

#include <string>

namespace vexaclient {

// parameter: "WORD", "EXCEL", "NOTEPAD" or "CALC", with this letter case. Shows the library's
// message box and answers false when the word is unknown or the ".doc"/".xls" association is
// missing, too long or names another program; otherwise asks the shell to start the program
// and answers true (whether the shell managed is not known, as with ShellExecute).
bool LaunchLocalApp(const std::string& parameter);

// The program of a shell-open command as a command line reads it: the quoted first token
// without its quotes, else the text up to the first blank. "" for an empty command.
std::string ProgramOfCommand(const std::string& command);

}  // namespace vexaclient
