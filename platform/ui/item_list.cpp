// The item list of list boxes and combo boxes: texts with item data, kept in insertion order or
// sorted without regard to ASCII case, searched by prefix as LB_FINDSTRING searches.
#include "platform/ui/controls.h"

#include "platform/text/gbk.h"
#include "platform/ui/control_support.h"

namespace plat {
namespace {

bool Matches(const std::string& text, const std::string& prefix, bool exact) {
  if (exact) {
    return GbkEqualsNoCase(text, prefix);
  }
  return text.size() >= prefix.size() && GbkEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

int ItemList::Add(const std::string& text) {
  std::size_t at = m_items.size();
  if (m_sorted) {
    // After the equal ones, so items added with the same text keep their order.
    at = 0;
    while (at < m_items.size() && ui_internal::CompareNoCase(m_items[at].text, text) <= 0) {
      ++at;
    }
  }
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), Item{text, 0});
  return static_cast<int>(at);
}

int ItemList::Insert(int index, const std::string& text) {
  if (index == -1) {
    index = Count();
  }
  if (index < 0 || index > Count()) {
    return LB_ERR;
  }
  m_items.insert(m_items.begin() + index, Item{text, 0});
  return index;
}

int ItemList::Delete(int index) {
  if (index < 0 || index >= Count()) {
    return LB_ERR;
  }
  m_items.erase(m_items.begin() + index);
  return Count();
}

int ItemList::GetText(int index, std::string* text) const {
  if (index < 0 || index >= Count()) {
    return LB_ERR;
  }
  *text = m_items[static_cast<std::size_t>(index)].text;
  return static_cast<int>(text->size());
}

int ItemList::SetData(int index, std::uintptr_t data) {
  if (index < 0 || index >= Count()) {
    return LB_ERR;
  }
  m_items[static_cast<std::size_t>(index)].data = data;
  return 0;
}

std::uintptr_t ItemList::GetData(int index) const {
  if (index < 0 || index >= Count()) {
    return static_cast<std::uintptr_t>(LB_ERR);
  }
  return m_items[static_cast<std::size_t>(index)].data;
}

int ItemList::Find(int start, const std::string& prefix, bool exact) const {
  int count = Count();
  // start names the item before the first one searched; out of range searches from the top.
  if (start < -1 || start >= count) {
    start = -1;
  }
  for (int step = 1; step <= count; ++step) {
    int index = (start + step) % count;
    if (Matches(m_items[static_cast<std::size_t>(index)].text, prefix, exact)) {
      return index;
    }
  }
  return LB_ERR;
}

}  // namespace plat
