#include "foundation/string_list.h"

namespace vexa {

void StringList::Add(const std::string& s) { m_entries.push_back(s); }

std::string StringList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) {
    return std::string();
  }
  return m_entries[static_cast<std::size_t>(index)];
}

}  // namespace vexa
