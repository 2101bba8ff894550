// The settings of an emulated machine, kept in machine.ini at its root: Windows version, user,
// front-end script and the suite's settings. A small INI dialect: "[section]" lines, "key=value"
// lines, "#" or ";" comments; names compare without regard to case; text is UTF-8 on disk.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/status.h"

namespace plat {

class MachineSettings {
 public:
  // Parses INI text. Unparsable lines are an error naming the line number.
  static Result<MachineSettings> Parse(const std::string& text);
  // The text that Parse reads back to the same settings.
  std::string Format() const;

  // The value of section.key ("windows", "major"); fallback when missing.
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback = "") const;
  int GetInt(const std::string& section, const std::string& key, int fallback) const;
  bool Has(const std::string& section, const std::string& key) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  const Entry* Find(const std::string& section, const std::string& key) const;
  std::vector<Entry> m_entries;  // in file order
};

}  // namespace plat
