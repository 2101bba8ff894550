// StringList carries the local user names between the user store, the login dialog and the
// GetUsersString method, in the order they were added.
#pragma once

#include <string>
#include <vector>

namespace vexa {

class StringList {
 public:
  // Appends a copy of s.
  void Add(const std::string& s);
  // A copy of entry index (0 is the first); "" when index is outside 0 to GetCount() - 1.
  std::string GetAt(int index) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }

 private:
  std::vector<std::string> m_entries;
};

}  // namespace vexa
