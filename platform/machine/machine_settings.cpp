#include "platform/machine/machine_settings.h"

#include <cstdlib>

#include "platform/text/gbk.h"

namespace plat {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) {
    return "";
  }
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

Result<MachineSettings> MachineSettings::Parse(const std::string& text) {
  MachineSettings settings;
  std::string section;
  std::size_t line_start = 0;
  int line_number = 0;
  while (line_start <= text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) {
      line_end = text.size();
    }
    ++line_number;
    std::string line = Trim(text.substr(line_start, line_end - line_start));
    line_start = line_end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') {
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        return Status::Error(kErrorInvalidData,
                             "machine.ini line " + std::to_string(line_number) + ": bad section");
      }
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || section.empty()) {
      return Status::Error(kErrorInvalidData, "machine.ini line " + std::to_string(line_number) +
                                                  ": expected key=value inside a section");
    }
    settings.Set(section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return settings;
}

std::string MachineSettings::Format() const {
  std::string out;
  std::vector<std::string> sections;
  for (const Entry& e : m_entries) {
    bool seen = false;
    for (const std::string& s : sections) {
      seen = seen || GbkEqualsNoCase(s, e.section);
    }
    if (!seen) {
      sections.push_back(e.section);
    }
  }
  for (const std::string& section : sections) {
    out += "[" + section + "]\n";
    for (const Entry& e : m_entries) {
      if (GbkEqualsNoCase(e.section, section)) {
        out += e.key + "=" + e.value + "\n";
      }
    }
  }
  return out;
}

const MachineSettings::Entry* MachineSettings::Find(const std::string& section,
                                                    const std::string& key) const {
  for (const Entry& e : m_entries) {
    if (GbkEqualsNoCase(e.section, section) && GbkEqualsNoCase(e.key, key)) {
      return &e;
    }
  }
  return nullptr;
}

std::string MachineSettings::Get(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  const Entry* e = Find(section, key);
  return e != nullptr ? e->value : fallback;
}

int MachineSettings::GetInt(const std::string& section, const std::string& key,
                            int fallback) const {
  const Entry* e = Find(section, key);
  if (e == nullptr || e->value.empty()) {
    return fallback;
  }
  char* end = nullptr;
  long value = std::strtol(e->value.c_str(), &end, 10);
  return *end == '\0' ? static_cast<int>(value) : fallback;
}

bool MachineSettings::Has(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}

void MachineSettings::Set(const std::string& section, const std::string& key,
                          const std::string& value) {
  for (Entry& e : m_entries) {
    if (GbkEqualsNoCase(e.section, section) && GbkEqualsNoCase(e.key, key)) {
      e.value = value;
      return;
    }
  }
  m_entries.push_back(Entry{section, key, value});
}

}  // namespace plat
