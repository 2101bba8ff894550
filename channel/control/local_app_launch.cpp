// The ".doc"/".xls" associations are read from HKEY_CLASSES_ROOT with the sizes Windows' own
// RegQueryValue callers gave them: a longer value counts as missing.
#include "channel/control/local_app_launch.h"

#include <vector>

#include "channel/control/channel_message_box.h"
#include "platform/registry/registry_api.h"
#include "platform/shell/shell_execute.h"

namespace vexaclient {
namespace {

constexpr int kShowNormal = 1;  // SW_SHOWNORMAL
// These sizes are in bytes and include the NUL. A document class may therefore hold at most 127
// characters and an open command at most 255; anything longer is treated as missing.
constexpr plat::DWORD kDocumentClassBytes = 128;
constexpr plat::DWORD kOpenCommandBytes = 256;

// word is compared exactly and case-sensitively. program_names are searched for case-sensitively
// as substrings of the command, which is why several spellings are listed.
struct OfficeProgram {
  const char* word;
  const char* file_type;
  const char* missing_text;
  std::vector<const char*> program_names;  // as the registered command spells them
};

const OfficeProgram kOfficePrograms[] = {
    {"WORD", ".doc", "你尚未安装WORD，请安装后使用！", {"WINWORD", "winword", "WinWord", "Winword"}},
    {"EXCEL", ".xls", "你尚未安装EXCEL，请安装后使用！", {"EXCEL", "excel", "Excel"}},
};

// The default value of HKCR\sub_key as text, false when it is missing, not text or does not fit
// in buffer_bytes (its NUL included).
bool ReadClassesDefault(const std::string& sub_key, plat::DWORD buffer_bytes, std::string* value) {
  // A null value name reads the key's default value. A value larger than the buffer makes
  // RegQueryValueExA return ERROR_MORE_DATA, which ends up as false.
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_CLASSES_ROOT, sub_key.c_str(), 0, plat::KEY_READ, &key) !=
      plat::ERROR_SUCCESS) {
    return false;
  }
  std::vector<plat::BYTE> data(buffer_bytes);
  plat::DWORD size = buffer_bytes;
  plat::DWORD type = plat::REG_NONE;
  const plat::LSTATUS status =
      plat::RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &size);
  plat::RegCloseKey(key);
  // REG_EXPAND_SZ is accepted but returned as stored, without expanding environment references.
  if (status != plat::ERROR_SUCCESS ||
      (type != plat::REG_SZ && type != plat::REG_EXPAND_SZ)) {
    return false;
  }
  // size is the number of bytes written and normally includes the stored NUL. For example,
  // "Word.Document.8" with its NUL gives size 16 and is cut back to 15 characters.
  std::string text(reinterpret_cast<const char*>(data.data()), size);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    text.resize(nul);
  } else if (size >= buffer_bytes) {
    return false;  // no room left for the NUL a RegQueryValue buffer needs
  }
  *value = text;
  return true;
}

// The lookup has two steps: HKCR\.doc gives the class, such as Word.Document.8, and
// HKCR\Word.Document.8\shell\Open\command gives the command line.
bool LaunchOfficeProgram(const OfficeProgram& program) {
  std::string document_class;
  std::string command;
  if (!ReadClassesDefault(program.file_type, kDocumentClassBytes, &document_class) ||
      !ReadClassesDefault(document_class + "\\shell\\Open\\command", kOpenCommandBytes,
                          &command)) {
    ChannelMessageBox(program.missing_text);
    return false;
  }
  // A spelling matches anywhere in the command, arguments included. If none is found, the
  // association counts as another program's.
  bool names_program = false;
  for (const char* name : program.program_names) {
    names_program = names_program || command.find(name) != std::string::npos;
  }
  if (!names_program) {
    ChannelMessageBox(program.missing_text);
    return false;
  }
  (void)plat::ShellExecuteA(nullptr, nullptr, ProgramOfCommand(command).c_str(), nullptr,
                            nullptr, kShowNormal);
  return true;
}

}  // namespace

std::string ProgramOfCommand(const std::string& command) {
  // Only spaces are skipped before the first token.
  const std::size_t start = command.find_first_not_of(' ');
  if (start == std::string::npos) {
    return "";
  }
  if (command[start] == '"') {
    // An unclosed opening quote makes the rest of the command the program. For example,
    // "\"C:\\Office\\EXCEL.EXE\" /e" gives C:\Office\EXCEL.EXE.
    const std::size_t close = command.find('"', start + 1);
    return command.substr(start + 1, close == std::string::npos ? std::string::npos
                                                                  : close - start - 1);
  }
  // An unquoted path ends at its first blank, so an unquoted path that contains a blank is cut
  // there.
  const std::size_t blank = command.find(' ', start);
  return command.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
}

bool LaunchLocalApp(const std::string& parameter) {
  for (const OfficeProgram& program : kOfficePrograms) {
    if (parameter == program.word) {
      return LaunchOfficeProgram(program);
    }
  }
  // These two skip the registry and are passed as bare file names, such as NOTEPAD.EXE, for the
  // shell to find.
  if (parameter == "NOTEPAD" || parameter == "CALC") {
    const std::string file = parameter + ".EXE";
    (void)plat::ShellExecuteA(nullptr, nullptr, file.c_str(), nullptr, nullptr, kShowNormal);
    return true;
  }
  ChannelMessageBox("Invoke paramater error!");
  return false;
}

}  // namespace vexaclient
