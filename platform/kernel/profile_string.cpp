#include "platform/kernel/profile_string.h"

#include <string>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return kFalse;
}

// The section a header line names, or false when the line is no header.
bool SectionOf(const std::string& line, std::string* name) {
  const std::string trimmed = GbkTrim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') {
    return false;
  }
  *name = GbkTrim(trimmed.substr(1, trimmed.size() - 2));
  return true;
}

bool IsKeyLine(const std::string& line, const std::string& key) {
  const std::size_t eq = GbkFind(line, '=');
  return eq != std::string::npos && GbkEqualsNoCase(GbkTrim(line.substr(0, eq)), key);
}

}  // namespace

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* windows_path) {
  if (section == nullptr || key == nullptr || value == nullptr || windows_path == nullptr ||
      *section == '\0' || *key == '\0' || *windows_path == '\0') {
    return Fail(kErrorInvalidParameter);
  }
  Machine& machine = CurrentMachine();
  auto host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return Fail(host.status().code());
  }
  std::vector<std::string> lines;
  if (machine.fs().Stat(*host).ok()) {
    auto text = ReadWholeFile(machine.fs(), *host);
    if (!text.ok()) {
      return Fail(text.status().code());
    }
    for (std::string line : GbkSplit(*text, '\n')) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      lines.push_back(line);
    }
    if (!lines.empty() && lines.back().empty()) {
      lines.pop_back();  // the text's last line break
    }
  }
  const std::string entry = std::string(key) + "=" + value;
  // Where the section begins and ends (one past its last non-blank line), if it is there.
  std::size_t begin = lines.size();
  std::size_t end = lines.size();
  bool replaced = false;
  for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
    std::string name;
    if (SectionOf(lines[i], &name)) {
      if (begin != lines.size()) {
        break;
      }
      if (GbkEqualsNoCase(name, section)) {
        begin = i;
        end = i + 1;
      }
      continue;
    }
    if (begin == lines.size()) {
      continue;
    }
    if (IsKeyLine(lines[i], key)) {
      lines[i] = entry;
      replaced = true;
    } else if (!GbkTrim(lines[i]).empty()) {
      end = i + 1;
    }
  }
  if (!replaced && begin == lines.size()) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else if (!replaced) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), entry);
  }
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  Status written = WriteFileAtomically(machine.fs(), *host, text.data(), text.size());
  return written.ok() ? kTrue : Fail(written.code());
}

}  // namespace plat
