// The combo box: an item list and an edit field (none the person can type into for a drop-down
// list). Selecting an item copies its text into the field; typing clears the selection.
#include "platform/ui/controls.h"

#include <cstddef>

#include "platform/text/gbk.h"
#include "platform/ui/control_support.h"
#include "platform/ui/dialog_units.h"

namespace plat {

ComboBoxControl::ComboBoxControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style),
      m_items((t.style & CBS_SORT) != 0),
      m_width(DialogUnitsToPixelsX(t.cx)) {
  m_text = t.text;
}

int ComboBoxControl::DeleteString(int index) {
  int left = m_items.Delete(index);
  if (left == CB_ERR) {
    return CB_ERR;
  }
  if (index == m_selection) {
    m_selection = -1;
  } else if (index < m_selection) {
    --m_selection;
  }
  return left;
}

void ComboBoxControl::ResetContent() {
  m_items.Reset();
  m_selection = -1;
  m_text.clear();
  m_sel_start = m_sel_end = 0;
}

int ComboBoxControl::FindString(int start, const std::string& prefix) const {
  return m_items.Find(start, prefix, false);
}

int ComboBoxControl::FindStringExact(int start, const std::string& text) const {
  return m_items.Find(start, text, true);
}

int ComboBoxControl::SetCurSel(int index) {
  std::string text;
  if (index < 0 || m_items.GetText(index, &text) == CB_ERR) {
    // As CB_SETCURSEL: -1 or a bad index clears the selection and the field, and answers CB_ERR.
    m_selection = -1;
    m_text.clear();
    m_sel_start = m_sel_end = 0;
    return CB_ERR;
  }
  m_selection = index;
  m_text = text;
  // As the combo box puts an item into its field: selected whole for a person typing over it
  // when the box has the focus, else with the caret at the start.
  const bool focused = GetFocusWindow() == this;
  m_sel_start = 0;
  m_sel_end = focused ? static_cast<int>(m_text.size()) : 0;
  return index;
}

int ComboBoxControl::SelectString(int start, const std::string& prefix) {
  int found = m_items.Find(start, prefix, false);
  if (found == CB_ERR) {
    return CB_ERR;
  }
  return SetCurSel(found);
}

int ComboBoxControl::SetEditSel(int start, int end) {
  if (!HasEditField()) {
    return CB_ERR;
  }
  ui_internal::SelectInText(static_cast<int>(m_text.size()), start, end, &m_sel_start,
                            &m_sel_end);
  return kTrue;
}

void ComboBoxControl::GetEditSel(int* start, int* end) const {
  if (start != nullptr) {
    *start = m_sel_start;
  }
  if (end != nullptr) {
    *end = m_sel_end;
  }
}

int ComboBoxControl::SetDroppedWidth(int width) {
  if (width < 0) {
    return CB_ERR;
  }
  m_dropped_width = width;
  return GetDroppedWidth();
}

int ComboBoxControl::GetDroppedWidth() const {
  return m_dropped_width > m_width ? m_dropped_width : m_width;
}

bool ComboBoxControl::PersonType(const std::string& text) {
  if (!ui_internal::PersonCanReach(*this) || !HasEditField()) {
    return false;
  }
  SetFocus();
  m_text = GbkCut(text, static_cast<std::size_t>(m_limit));
  m_selection = -1;
  m_sel_start = m_sel_end = static_cast<int>(m_text.size());
  NotifyParentCommand(CBN_EDITCHANGE);
  return true;
}

bool ComboBoxControl::PersonPick(const std::string& text) {
  if (!ui_internal::PersonCanReach(*this)) {
    return false;
  }
  std::string item;
  for (int i = 0; i < m_items.Count(); ++i) {
    m_items.GetText(i, &item);
    if (item == text) {
      SetFocus();
      // The parent hears of the drop-down before the list shows, so it can still size the list.
      NotifyParentCommand(CBN_DROPDOWN);
      SetCurSel(i);
      NotifyParentCommand(CBN_SELCHANGE);
      return true;
    }
  }
  return false;
}

}  // namespace plat
