// The list box: an item list with a selection flag per item. A single-selection box keeps at most
// one item selected; an extended-selection box replaces the selection on a plain click and
// toggles the clicked item on a Ctrl+click; a multiple-selection box toggles on every click.
#include "platform/ui/controls.h"

#include <climits>
#include <cstddef>

#include "platform/ui/control_support.h"

namespace plat {

ListBoxControl::ListBoxControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style), m_items((t.style & LBS_SORT) != 0) {
  m_text = t.text;
}

// The item list chooses the index: the end, or in a sorted box the place after every item that
// compares equal or lower.
int ListBoxControl::AddString(const std::string& text) {
  int index = m_items.Add(text);
  // The selection flags run parallel to the items, so an unselected flag goes in at the same
  // index.
  m_selected.insert(m_selected.begin() + index, false);
  // Items at or after the insertion point move down one, so a caret on them follows its item; a
  // caret of -1 stays -1.
  if (m_caret >= index) {
    ++m_caret;
  }
  return index;
}

int ListBoxControl::InsertString(int index, const std::string& text) {
  int at = m_items.Insert(index, text);
  if (at == LB_ERR) {
    return LB_ERR;
  }
  m_selected.insert(m_selected.begin() + at, false);
  if (m_caret >= at) {
    ++m_caret;
  }
  return at;
}

int ListBoxControl::DeleteString(int index) {
  int left = m_items.Delete(index);
  if (left == LB_ERR) {
    return LB_ERR;
  }
  // Delete has already checked index, so erasing its flag is in range; a deleted caret item leaves
  // no caret, and a caret below it moves up one.
  m_selected.erase(m_selected.begin() + index);
  if (m_caret == index) {
    m_caret = -1;
  } else if (m_caret > index) {
    --m_caret;
  }
  return left;
}

void ListBoxControl::ResetContent() {
  m_items.Reset();
  m_selected.clear();
  m_caret = -1;
}

int ListBoxControl::FindString(int start, const std::string& prefix) const {
  return m_items.Find(start, prefix, false);
}

int ListBoxControl::FindStringExact(int start, const std::string& text) const {
  return m_items.Find(start, text, true);
}

int ListBoxControl::SetCurSel(int index) {
  if (IsMultiSelect()) {
    return LB_ERR;
  }
  if (index < -1 || index >= GetCount()) {
    return LB_ERR;
  }
  // Every flag is cleared first, so at most one item stays selected; with index -1 the caret is
  // left where it was.
  m_selected.assign(m_selected.size(), false);
  if (index == -1) {
    // As LB_SETCURSEL: -1 removes the selection and answers LB_ERR.
    return LB_ERR;
  }
  m_selected[static_cast<std::size_t>(index)] = true;
  m_caret = index;
  return index;
}

int ListBoxControl::GetCurSel() const {
  if (IsMultiSelect()) {
    // A multiple-selection box answers its caret item, as LB_GETCURSEL does.
    return m_caret;
  }
  for (std::size_t i = 0; i < m_selected.size(); ++i) {
    if (m_selected[i]) {
      return static_cast<int>(i);
    }
  }
  return LB_ERR;
}

int ListBoxControl::SelectString(int start, const std::string& prefix) {
  if (IsMultiSelect()) {
    return LB_ERR;
  }
  // A case-insensitive prefix search from the item after start, wrapping round; the first match is
  // selected through SetCurSel.
  int found = m_items.Find(start, prefix, false);
  if (found == LB_ERR) {
    return LB_ERR;
  }
  return SetCurSel(found);
}

int ListBoxControl::SetSel(int index, bool select) {
  if (!IsMultiSelect() || index < -1 || index >= GetCount()) {
    return LB_ERR;
  }
  // Index -1 sets or clears every item at once and leaves the caret alone.
  if (index == -1) {
    m_selected.assign(m_selected.size(), select);
    return 0;
  }
  m_selected[static_cast<std::size_t>(index)] = select;
  m_caret = index;
  return 0;
}

int ListBoxControl::GetSel(int index) const {
  if (index < 0 || index >= GetCount()) {
    return LB_ERR;
  }
  return m_selected[static_cast<std::size_t>(index)] ? 1 : 0;
}

int ListBoxControl::GetSelCount() const {
  if (!IsMultiSelect()) {
    return LB_ERR;
  }
  int count = 0;
  for (bool selected : m_selected) {
    count += selected ? 1 : 0;
  }
  return count;
}

std::vector<int> ListBoxControl::GetSelItems() const {
  std::vector<int> items;
  if (!IsMultiSelect()) {
    return items;
  }
  for (std::size_t i = 0; i < m_selected.size(); ++i) {
    if (m_selected[i]) {
      items.push_back(static_cast<int>(i));
    }
  }
  return items;
}

int ListBoxControl::InitStorage(int items, int /*bytes*/) {
  // The bound keeps GetCount() + items from overflowing int: with 10 items a request for 5 answers
  // 15, and one above INT_MAX - 10 answers LB_ERRSPACE.
  if (items < 0 || items > INT_MAX - GetCount()) {
    return LB_ERRSPACE;
  }
  return GetCount() + items;
}

bool ListBoxControl::PersonPick(const std::string& text, bool also_keep) {
  if (!ui_internal::PersonCanReach(*this)) {
    return false;
  }
  int index = -1;
  std::string item;
  // Matches the text exactly and case-sensitively, unlike FindString, and stops at the first equal
  // item.
  for (int i = 0; i < GetCount() && index < 0; ++i) {
    m_items.GetText(i, &item);
    if (item == text) {
      index = i;
    }
  }
  if (index < 0) {
    return false;
  }
  SetFocus();
  auto at = static_cast<std::size_t>(index);
  // A multiple-selection box toggles on every click, an extended-selection box only with
  // also_keep; any other click selects the item alone.
  bool toggles =
      (style() & LBS_MULTIPLESEL) != 0 || ((style() & LBS_EXTENDEDSEL) != 0 && also_keep);
  if (toggles) {
    m_selected[at] = !m_selected[at];
  } else {
    m_selected.assign(m_selected.size(), false);
    m_selected[at] = true;
  }
  m_caret = index;
  // The parent hears LBN_SELCHANGE only with LBS_NOTIFY, even when the click left the flags as
  // they were.
  if ((style() & LBS_NOTIFY) != 0) {
    NotifyParentCommand(LBN_SELCHANGE);
  }
  return true;
}

bool ListBoxControl::PersonDoubleClick(const std::string& text) {
  // The double-click is a plain click first, so LBN_SELCHANGE reaches the parent before
  // LBN_DBLCLK.
  if (!PersonPick(text, false)) {
    return false;
  }
  if ((style() & LBS_NOTIFY) != 0) {
    NotifyParentCommand(LBN_DBLCLK);
  }
  return true;
}

}  // namespace plat
