// Starting a local server program. The child's environment is the caller's with VEXA_MACHINE
// replaced, so that the server opens the machine its client runs on.
#include "platform/com/local/launch.h"

#include "platform/machine/host_spawn.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

// Splits on spaces, and runs of spaces give no empty words. A word that starts with a double quote
// runs to the next quote, or to the end if none closes it, and drops its quotes. So "\"two words\"
// -x" gives two words and -x, and "\"\"" gives one empty word.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') {
      ++i;
    }
    if (i >= text.size()) {
      break;
    }
    std::string word;
    if (text[i] == '"') {
      std::size_t end = text.find('"', i + 1);
      end = end == std::string::npos ? text.size() : end;
      word = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      std::size_t end = text.find(' ', i);
      end = end == std::string::npos ? text.size() : end;
      word = text.substr(i, end - i);
      i = end;
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace

Result<LocalServerCommand> ParseLocalServerCommand(const std::string& registry_value,
                                                   Machine& machine) {
  LocalServerCommand command;
  std::string rest;
  // A value that is empty or all spaces has no program, so it fails as not found rather than as a
  // bad name.
  std::size_t start = registry_value.find_first_not_of(' ');
  if (start == std::string::npos) {
    return Status::Error(kErrorFileNotFound, "LocalServer32 is empty");
  }
  if (registry_value[start] == '"') {
    std::size_t end = registry_value.find('"', start + 1);
    if (end == std::string::npos) {
      return Status::Error(kErrorInvalidName, "LocalServer32 quote not closed: " + registry_value);
    }
    command.windows_program = registry_value.substr(start + 1, end - start - 1);
    // The arguments are whatever follows the closing quote, even with no space before it;
    // SplitArguments cuts them later.
    rest = registry_value.substr(end + 1);
  } else {
    // Windows takes an unquoted path with spaces as far as it names a file; switches start the
    // arguments.
    std::size_t cut = registry_value.size();
    // The cut is at the first space followed by a switch. For C:\My Apps\a b.exe -x "two words",
    // it falls before -x: the program keeps its inner space and rest is " -x \"two words\"". A
    // value with no switch is all program.
    for (std::size_t i = start; i + 1 < registry_value.size(); ++i) {
      if (registry_value[i] == ' ' && (registry_value[i + 1] == '-' || registry_value[i + 1] == '/')) {
        cut = i;
        break;
      }
    }
    command.windows_program = registry_value.substr(start, cut - start);
    // Spaces before the cut, as in two spaces before a switch, are not part of the path.
    while (!command.windows_program.empty() && command.windows_program.back() == ' ') {
      command.windows_program.pop_back();
    }
    rest = registry_value.substr(cut);
  }
  // The mapping onto the machine must succeed, and its result must be a file. A folder such as
  // C:\WINDOWS\system32 gives kErrorFileNotFound.
  Result<std::string> host = machine.ResolvePath(command.windows_program);
  if (!host.ok()) {
    return host.status();
  }
  Result<EntryInfo> info = machine.fs().Stat(host.value());
  if (!info.ok() || info->kind != EntryKind::File) {
    return Status::Error(kErrorFileNotFound, "local server program " + command.windows_program);
  }
  command.host_program = host.value();
  command.arguments = SplitArguments(rest);
  command.arguments.push_back("-Embedding");
  return command;
}

Result<pid_t> StartLocalServerProcess(const LocalServerCommand& command,
                                      const std::string& machine_root) {
  SpawnOptions options;
  options.environment_overrides.push_back("VEXA_MACHINE=" + machine_root);
  return SpawnProcess(command.host_program, command.arguments, options);
}

bool LocalServerExited(pid_t pid) { return ProcessExited(pid); }

void ReapLocalServerLater(pid_t pid) { ReapInBackground(pid); }

}  // namespace plat
