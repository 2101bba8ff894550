// The program for a Windows name comes from the machine's settings, because the emulated machine
// has no program files of its own; the request log lets tests and the demo see what a component
// asked to start without a desktop to watch.
#include "platform/shell/shell_execute.h"

#include "platform/machine/file_system.h"
#include "platform/kernel/host_spawn.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/text/line_escape.h"

namespace plat {
namespace {

constexpr char kShellSection[] = "shell";
constexpr char kLogName[] = "/shell.log";

// The host program configured for a Windows program name or path (the whole text first, then
// its last component); empty when none is.
std::string ConfiguredProgram(const MachineSettings& settings, const std::string& file) {
  const std::string whole = GbkToUtf8(file);
  if (settings.Has(kShellSection, whole)) {
    return settings.Get(kShellSection, whole);
  }
  std::size_t cut = GbkFindLast(file, '\\');
  const std::size_t slash = GbkFindLast(file, '/');
  if (cut == std::string::npos || (slash != std::string::npos && slash > cut)) {
    cut = slash;
  }
  if (cut == std::string::npos) {
    return std::string();
  }
  return settings.Get(kShellSection, GbkToUtf8(file.substr(cut + 1)));
}

void AppendToLog(Machine& machine, const std::string& file, const std::string& parameters,
                 const std::string& outcome) {
  const std::string line = EscapeField(GbkToUtf8(file)) + "\t" +
                           EscapeField(GbkToUtf8(parameters)) + "\t" + EscapeField(outcome) + "\n";
  auto log = machine.fs().Open(machine.RunFolder() + kLogName, OpenMode::Append);
  if (!log.ok()) {
    return;  // the log is a record for people; the request itself has been decided already
  }
  (void)(*log)->Append(line.data(), line.size());
  (void)(*log)->Close();
}

}  // namespace

INT_PTR ShellExecuteA(HWND /*owner*/, const char* verb, const char* file, const char* parameters,
                      const char* directory, int /*show*/) {
  Machine& machine = CurrentMachine();
  const std::string name = file != nullptr ? file : "";
  const std::string arguments = parameters != nullptr ? parameters : "";
  const std::string verb_text = verb != nullptr ? verb : "";
  if (!verb_text.empty() && !GbkEqualsNoCase(verb_text, "open")) {
    AppendToLog(machine, name, arguments, "not started: verb \"" + GbkToUtf8(verb_text) +
                                              "\" is not supported");
    return SE_ERR_NOASSOC;
  }
  const std::string program = name.empty() ? "" : ConfiguredProgram(machine.settings(), name);
  if (program.empty()) {
    AppendToLog(machine, name, arguments, "not started: no program is configured for it");
    return SE_ERR_FNF;
  }
  // Without a folder the program starts in C:\, where the machine takes relative paths from.
  std::string working_folder;
  {
    const char* folder = directory != nullptr && directory[0] != '\0' ? directory : "C:\\";
    auto host = machine.ResolvePath(folder);
    if (!host.ok()) {
      AppendToLog(machine, name, arguments, "not started: " + host.status().ToString());
      return SE_ERR_PNF;
    }
    working_folder = *host;
  }
  std::vector<std::string> argv;
  if (!arguments.empty()) {
    argv.push_back(GbkToUtf8(arguments));
  }
  const Status started =
      SpawnDetached(program, argv, {"VEXA_MACHINE=" + machine.root()}, working_folder);
  if (!started.ok()) {
    AppendToLog(machine, name, arguments, "not started: " + started.ToString());
    return started.Is(kErrorPathNotFound) ? SE_ERR_PNF : SE_ERR_FNF;
  }
  AppendToLog(machine, name, arguments, "started " + program);
  return kShellExecuteStarted;
}

std::vector<ShellLogEntry> ReadShellLog() {
  Machine& machine = CurrentMachine();
  std::vector<ShellLogEntry> entries;
  auto text = ReadWholeFile(machine.fs(), machine.RunFolder() + kLogName);
  if (!text.ok()) {
    return entries;
  }
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) {
      end = text->size();
    }
    const std::string line = text->substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) {
      continue;
    }
    const std::string parameters = line.substr(first + 1, second - first - 1);
    entries.push_back(ShellLogEntry{Utf8ToGbk(UnescapeField(line.substr(0, first))),
                                    Utf8ToGbk(UnescapeField(parameters)),
                                    Utf8ToGbk(UnescapeField(line.substr(second + 1)))});
  }
  return entries;
}

}  // namespace plat
