// The list view in report mode: rows of column texts with item data, an image and the selected and
// focused state bits. Every state change of a row reaches the parent as LVN_ITEMCHANGED, whether
// the program or a person made it, as Windows sends it.
#include "platform/ui/controls.h"

#include <cstddef>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/ui/control_support.h"

namespace plat {
namespace {

// Only these bits are stored; SetItemState masks off every other bit, so none reaches a row or a
// notification.
constexpr UINT kStateBits = LVIS_SELECTED | LVIS_FOCUSED;

}  // namespace

ListViewControl::ListViewControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style) {
  m_text = t.text;
}

// The width is ignored; a column past the end is appended, and a negative one is refused with -1.
int ListViewControl::InsertColumn(int column, const std::string& heading, int /*width*/) {
  if (column < 0) {
    return -1;
  }
  if (column > GetColumnCount()) {
    column = GetColumnCount();
  }
  m_columns.insert(m_columns.begin() + column, heading);
  return column;
}

int ListViewControl::InsertItem(int index, const std::string& text, int image) {
  if (index < 0) {
    return -1;
  }
  if (index > GetItemCount()) {
    index = GetItemCount();
  }
  // A new row holds only its first column's text and its image; later columns read as empty until
  // SetItemText fills them.
  Row row;
  row.texts.push_back(text);
  row.image = image;
  m_rows.insert(m_rows.begin() + index, std::move(row));
  return index;
}

BOOL ListViewControl::SetItemText(int index, int column, const std::string& text) {
  // With no columns inserted, column 0 is still writable, so a list without headings can hold its
  // item texts.
  int columns = GetColumnCount() > 0 ? GetColumnCount() : 1;
  if (index < 0 || index >= GetItemCount() || column < 0 || column >= columns) {
    return kFalse;
  }
  Row& row = m_rows[static_cast<std::size_t>(index)];
  // Columns never written are filled with empty strings: a row with one text, set at column 2,
  // grows to three texts with the middle one empty.
  if (row.texts.size() <= static_cast<std::size_t>(column)) {
    row.texts.resize(static_cast<std::size_t>(column) + 1);
  }
  row.texts[static_cast<std::size_t>(column)] = text;
  return kTrue;
}

std::string ListViewControl::GetItemText(int index, int column) const {
  if (index < 0 || index >= GetItemCount() || column < 0) {
    return std::string();
  }
  const Row& row = m_rows[static_cast<std::size_t>(index)];
  // A column the row never stored answers an empty string, as does any bad index.
  return static_cast<std::size_t>(column) < row.texts.size()
             ? row.texts[static_cast<std::size_t>(column)]
             : std::string();
}

BOOL ListViewControl::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) {
    return kFalse;
  }
  m_rows.erase(m_rows.begin() + index);
  return kTrue;
}

BOOL ListViewControl::DeleteAllItems() {
  m_rows.clear();
  return kTrue;
}

BOOL ListViewControl::SetItemData(int index, std::uintptr_t data) {
  if (index < 0 || index >= GetItemCount()) {
    return kFalse;
  }
  m_rows[static_cast<std::size_t>(index)].data = data;
  return kTrue;
}

std::uintptr_t ListViewControl::GetItemData(int index) const {
  if (index < 0 || index >= GetItemCount()) {
    return 0;
  }
  return m_rows[static_cast<std::size_t>(index)].data;
}

int ListViewControl::GetItemImage(int index) const {
  if (index < 0 || index >= GetItemCount()) {
    return -1;
  }
  return m_rows[static_cast<std::size_t>(index)].image;
}

BOOL ListViewControl::SetItemState(int index, UINT state, UINT mask) {
  // Masking comes first, so a mask of other bits alone changes no row and sends nothing.
  mask &= kStateBits;
  if (index < -1 || index >= GetItemCount()) {
    return kFalse;
  }
  // Rows that change, in the order Windows reports them: rows losing the single selection or the
  // focus first, then the row itself (index -1: every row).
  auto change = [this](int row, UINT new_state, UINT row_mask) {
    // A handler may delete rows while a notification runs.
    if (row >= GetItemCount()) {
      return;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    UINT old_state = r.state;
    // Only the masked bits take the new value: a row with LVIS_SELECTED, given LVIS_FOCUSED under
    // mask LVIS_SELECTED | LVIS_FOCUSED, ends with LVIS_FOCUSED alone. An unchanged row sends no
    // notification.
    UINT next = (old_state & ~row_mask) | (new_state & row_mask);
    if (next == old_state) {
      return;
    }
    r.state = next;
    Notification n;
    n.code = LVN_ITEMCHANGED;
    n.index = row;
    n.new_state = next;
    n.old_state = old_state;
    // Sent after the row is updated, so a handler reading the row sees the new state.
    ui_internal::NotifyParent(*this, n);
  };
  if (index == -1) {
    // GetItemCount is read again on each pass, since handlers may change the number of rows.
    for (int row = 0; row < GetItemCount(); ++row) {
      change(row, state, mask);
    }
    return kTrue;
  }
  // Setting the focus always takes it from every other row; setting the selection does so only in
  // an LVS_SINGLESEL list. Clearing bits touches no other row.
  UINT exclusive = mask & state & LVIS_FOCUSED;
  if ((style() & LVS_SINGLESEL) != 0) {
    exclusive |= mask & state & LVIS_SELECTED;
  }
  if (exclusive != 0) {
    for (int row = 0; row < GetItemCount(); ++row) {
      if (row != index) {
        change(row, 0, exclusive);
      }
    }
  }
  change(index, state, mask);
  return kTrue;
}

UINT ListViewControl::GetItemState(int index, UINT mask) const {
  if (index < 0 || index >= GetItemCount()) {
    return 0;
  }
  return m_rows[static_cast<std::size_t>(index)].state & mask;
}

int ListViewControl::GetNextItem(int start, int flags) const {
  // The search starts after start, and from the first row for any start below -1; of flags only
  // LVNI_SELECTED counts, and without it the next row of any state is answered.
  for (int row = start < -1 ? 0 : start + 1; row < GetItemCount(); ++row) {
    if ((flags & LVNI_SELECTED) == 0 ||
        (m_rows[static_cast<std::size_t>(row)].state & LVIS_SELECTED) != 0) {
      return row;
    }
  }
  return -1;
}

int ListViewControl::GetSelectedCount() const {
  int count = 0;
  for (const Row& row : m_rows) {
    count += (row.state & LVIS_SELECTED) != 0 ? 1 : 0;
  }
  return count;
}

int ListViewControl::GetStringWidth(const std::string& text) const {
  // The list draws in the dialog font like every DC of the machine; a memory DC measures it.
  HDC dc = CreateCompatibleDC(nullptr);
  // size stays 0 by 0 when the measure fails, so the width answered is then 0.
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  DeleteDC(dc);
  return size.cx;
}

BOOL ListViewControl::EnsureVisible(int index, BOOL /*partial_ok*/) {
  // Nothing scrolls: the answer only says whether index names a row.
  return index >= 0 && index < GetItemCount() ? kTrue : kFalse;
}

int ListViewControl::FindRow(const std::string& text) const {
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    // Matches the first column exactly and case-sensitively; the first such row wins.
    if (!m_rows[i].texts.empty() && m_rows[i].texts[0] == text) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool ListViewControl::PersonPick(const std::string& text, bool also_keep) {
  if (!ui_internal::PersonCanReach(*this)) {
    return false;
  }
  int index = FindRow(text);
  if (index < 0) {
    return false;
  }
  SetFocus();
  // In an LVS_SINGLESEL list also_keep has no effect and the click selects the row alone.
  if (also_keep && (style() & LVS_SINGLESEL) == 0) {
    // Ctrl+click toggles the row and moves the focus to it.
    UINT selected = GetItemState(index, LVIS_SELECTED) ^ LVIS_SELECTED;
    SetItemState(index, selected | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    // Each other row loses its selection in its own SetItemState call, so each sends its own
    // LVN_ITEMCHANGED; the focus leaves them in the last call, where focusing is exclusive.
    for (int row = 0; row < GetItemCount(); ++row) {
      if (row != index) {
        SetItemState(row, 0, LVIS_SELECTED);
      }
    }
    SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // NM_CLICK follows every state notification of the pick.
  Notification click;
  click.code = NM_CLICK;
  click.index = index;
  ui_internal::NotifyParent(*this, click);
  return true;
}

bool ListViewControl::PersonDoubleClick(const std::string& text) {
  if (!PersonPick(text, false)) {
    return false;
  }
  Notification dblclk;
  dblclk.code = NM_DBLCLK;
  // Looked up again, since handlers of the pick's notifications may have moved or deleted the row;
  // -1 if it is gone.
  dblclk.index = FindRow(text);
  ui_internal::NotifyParent(*this, dblclk);
  return true;
}

}  // namespace plat
