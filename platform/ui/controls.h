// The controls of a dialog, with the state and the notifications the suite's dialogs rely on.
// Programmatic calls change state without notifying, except where Windows notifies too (an edit's
// SetWindowText sends EN_CHANGE; a tree view's SelectItem sends TVN_SELCHANGED). What a person
// does (the Person* calls, driven by the front-end) notifies the parent dialog as Windows does.
// Texts are GBK; list and combo sorting compares without regard to ASCII case, byte by byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/window.h"

namespace plat {

// Notification codes (WM_COMMAND).
constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_DROPDOWN = 7;
// Notification codes (WM_NOTIFY).
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
constexpr UINT TVN_ITEMEXPANDING = static_cast<UINT>(-405);
constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-406);

constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;
constexpr int CB_ERR = -1;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

struct TreeItem;
using HTREEITEM = TreeItem*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_SELECTED = 0x0002;

// What a WM_NOTIFY carries, as far as the dialogs read it.
struct Notification {
  UINT code = 0;
  int id_from = 0;
  HTREEITEM item = nullptr;      // tree views: the item concerned (new selection, expanding item)
  HTREEITEM old_item = nullptr;  // TVN_SELCHANGED: the previous selection
  UINT action = 0;               // TVN_ITEMEXPANDING/ED: TVE_EXPAND or TVE_COLLAPSE; selection cause
  int index = -1;                // list views: the row
  UINT new_state = 0;            // LVN_ITEMCHANGED
  UINT old_state = 0;
};

class StaticControl final : public Window {
 public:
  StaticControl(Window* parent, const ControlTemplate& t);
  // The bitmap or icon resource shown, 0 for a text static.
  int image_id() const { return m_image_id; }
  void SetImage(int id) { m_image_id = id; }

 private:
  int m_image_id = 0;
};

class EditControl final : public Window {
 public:
  EditControl(Window* parent, const ControlTemplate& t);
  ~EditControl() override;  // a password edit wipes its text

  void SetWindowText(const std::string& text) override;  // whole, past the limit; EN_CHANGE
  // Limit in bytes (the edit of a multibyte build counts bytes); 0 restores the default 30000.
  void LimitText(int bytes);
  int GetLimitText() const { return m_limit; }
  bool IsPassword() const { return (style() & ES_PASSWORD) != 0; }
  bool IsReadOnly() const { return (style() & ES_READONLY) != 0; }
  void SetReadOnly(bool read_only);
  void SetSel(int start, int end);  // -1 end: to the end of the text
  void GetSel(int* start, int* end) const;
  void ReplaceSel(const std::string& text);

  // A person types text over the whole field (select all, then type): refused for a read-only
  // edit; cut at the limit on a character boundary; EN_CHANGE.
  bool PersonType(const std::string& text);

  // WM_KEYDOWN of Backspace and Delete: the selection is erased, or without one the character
  // before (Backspace) or after (Delete) the caret; EN_CHANGE when something went. A read-only
  // edit keeps its text.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 protected:
  void OnFocusChange(FocusChange change) override;  // EN_SETFOCUS, EN_KILLFOCUS

 private:
  int m_limit = 30000;
  int m_sel_start = 0;
  int m_sel_end = 0;
};

class ButtonControl final : public Window {
 public:
  ButtonControl(Window* parent, const ControlTemplate& t);
  bool IsCheckBox() const;
  bool IsRadio() const;
  bool IsDefault() const { return (style() & 0xF) == BS_DEFPUSHBUTTON; }
  int GetCheck() const { return m_check; }
  void SetCheck(int check) { m_check = check; }

  // A person clicks: an auto check box toggles, an auto radio button checks itself and unchecks
  // the other radio buttons of its group; then BN_CLICKED. Refused when disabled or hidden.
  bool PersonClick();

 private:
  int m_check = BST_UNCHECKED;
};

// A list of texts with item data, shared by the list box and the combo box's list.
class ItemList {
 public:
  explicit ItemList(bool sorted) : m_sorted(sorted) {}
  int Add(const std::string& text);  // sorted position, or the end
  int Insert(int index, const std::string& text);  // -1: the end; LB_ERR for a bad index
  int Delete(int index);  // the count left, LB_ERR for a bad index
  void Reset() { m_items.clear(); }
  int Count() const { return static_cast<int>(m_items.size()); }
  // LB_ERR for a bad index.
  int GetText(int index, std::string* text) const;
  int SetData(int index, std::uintptr_t data);
  std::uintptr_t GetData(int index) const;  // LB_ERR cast for a bad index
  // The first item after start (-1: from the top, wrapping round) whose text begins with prefix
  // (case-insensitive ASCII); exact: the whole text must match. LB_ERR when none does.
  int Find(int start, const std::string& prefix, bool exact) const;

 private:
  struct Item {
    std::string text;
    std::uintptr_t data = 0;
  };
  bool m_sorted;
  std::vector<Item> m_items;
};

class ComboBoxControl final : public Window {
 public:
  ComboBoxControl(Window* parent, const ControlTemplate& t);

  ItemList& items() { return m_items; }
  int AddString(const std::string& text) { return m_items.Add(text); }
  int InsertString(int index, const std::string& text) { return m_items.Insert(index, text); }
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const { return m_items.Count(); }
  int GetLBText(int index, std::string* text) const { return m_items.GetText(index, text); }
  int SetItemData(int index, std::uintptr_t data) { return m_items.SetData(index, data); }
  std::uintptr_t GetItemData(int index) const { return m_items.GetData(index); }
  int FindString(int start, const std::string& prefix) const;
  int FindStringExact(int start, const std::string& text) const;
  // Selects an item and copies its text into the edit field; -1 clears the selection and the
  // field. CB_ERR for a bad index (the selection is then cleared).
  int SetCurSel(int index);
  int GetCurSel() const { return m_selection; }
  // Selects the first item after start that begins with prefix (case-insensitive) and copies it
  // into the edit field; CB_ERR and nothing changed when none does.
  int SelectString(int start, const std::string& prefix);
  void LimitText(int bytes) { m_limit = bytes > 0 ? bytes : 30000; }
  bool HasEditField() const { return (style() & 0x3) != CBS_DROPDOWNLIST; }
  // The edit field's selection (CB_SETEDITSEL): start -1 removes it, end -1 reaches the end of
  // the text. CB_ERR for a drop-down list, which has no edit field; else TRUE. Copying an
  // item into the field (SetCurSel) selects the whole text when the combo box has the focus,
  // and puts the caret at the start when it has not.
  int SetEditSel(int start, int end);
  void GetEditSel(int* start, int* end) const;
  // The least width in pixels of the drop-down list (CB_SETDROPPEDWIDTH); the list is never
  // narrower than the combo box itself. The list's width, or CB_ERR for a negative width.
  int SetDroppedWidth(int width);
  int GetDroppedWidth() const;  // CB_GETDROPPEDWIDTH

  // A person types into the edit field (refused for a drop-down list): the selection is cleared;
  // CBN_EDITCHANGE.
  bool PersonType(const std::string& text);
  // A person drops the list down (CBN_DROPDOWN) and picks the item whose whole text is text:
  // CBN_SELCHANGE. False, with nothing sent, when there is none.
  bool PersonPick(const std::string& text);

 private:
  ItemList m_items;
  int m_selection = -1;
  int m_limit = 30000;
  int m_sel_start = 0;
  int m_sel_end = 0;
  int m_width = 0;  // pixels, from the template
  int m_dropped_width = 0;
};

class ListBoxControl final : public Window {
 public:
  ListBoxControl(Window* parent, const ControlTemplate& t);

  ItemList& items() { return m_items; }
  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const { return m_items.Count(); }
  int GetText(int index, std::string* text) const { return m_items.GetText(index, text); }
  int SetItemData(int index, std::uintptr_t data) { return m_items.SetData(index, data); }
  std::uintptr_t GetItemData(int index) const { return m_items.GetData(index); }
  int FindString(int start, const std::string& prefix) const;
  int FindStringExact(int start, const std::string& text) const;
  bool IsMultiSelect() const { return (style() & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0; }
  // Single-selection list boxes.
  int SetCurSel(int index);
  int GetCurSel() const;
  int SelectString(int start, const std::string& prefix);
  // Multiple-selection list boxes: LB_ERR on a single-selection one. index -1: every item.
  int SetSel(int index, bool select);
  int GetSel(int index) const;  // >0 selected, 0 not, LB_ERR bad index
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;
  int GetCaretIndex() const { return m_caret; }
  // LB_INITSTORAGE: room for items more items holding bytes bytes of text. The list grows as
  // items come, so this only answers the number of items that fit without another request:
  // the items held plus items; LB_ERRSPACE for a negative request or one past the int range.
  int InitStorage(int items, int bytes);
  // The width in pixels the list scrolls across (LB_SETHORIZONTALEXTENT), 0 until set.
  void SetHorizontalExtent(int pixels) { m_horizontal_extent = pixels > 0 ? pixels : 0; }
  int GetHorizontalExtent() const { return m_horizontal_extent; }

  // A person clicks the item whose text is text (also_keep: with Ctrl, extended selection keeps
  // the other selected items): LBN_SELCHANGE when the box has LBS_NOTIFY. False when none.
  bool PersonPick(const std::string& text, bool also_keep);
  // A click then LBN_DBLCLK (with LBS_NOTIFY).
  bool PersonDoubleClick(const std::string& text);

 private:
  ItemList m_items;
  std::vector<bool> m_selected;  // parallel to the items
  int m_caret = -1;
  int m_horizontal_extent = 0;
};

class ListViewControl final : public Window {
 public:
  ListViewControl(Window* parent, const ControlTemplate& t);

  int InsertColumn(int column, const std::string& heading, int width);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  // index past the end appends; the new row's index, -1 on failure.
  int InsertItem(int index, const std::string& text, int image = 0);
  BOOL SetItemText(int index, int column, const std::string& text);
  std::string GetItemText(int index, int column) const;
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  BOOL SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  int GetItemImage(int index) const;
  // LVIS_SELECTED / LVIS_FOCUSED bits; changing them sends LVN_ITEMCHANGED, as on Windows.
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const;
  // The next row after start (-1: from the top) with the flags (LVNI_SELECTED), -1 when none.
  int GetNextItem(int start, int flags) const;
  int GetSelectedCount() const;
  BOOL EnsureVisible(int index, BOOL partial_ok);
  // The width in pixels of text in the list's font (LVM_GETSTRINGWIDTH).
  int GetStringWidth(const std::string& text) const;

  // A person clicks the row whose first column is text (single selection: only that row stays
  // selected; also_keep with Ctrl keeps the others): LVN_ITEMCHANGED per changed row, NM_CLICK.
  bool PersonPick(const std::string& text, bool also_keep);
  // A click, then NM_DBLCLK.
  bool PersonDoubleClick(const std::string& text);

 private:
  struct Row {
    std::vector<std::string> texts;
    int image = 0;
    std::uintptr_t data = 0;
    UINT state = 0;
  };
  int FindRow(const std::string& text) const;
  std::vector<std::string> m_columns;
  std::vector<Row> m_rows;
};

class TreeViewControl final : public Window {
 public:
  TreeViewControl(Window* parent, const ControlTemplate& t);
  ~TreeViewControl() override;

  // parent TVI_ROOT or nullptr for a root item; after TVI_FIRST, TVI_LAST, TVI_SORT or a sibling.
  // nullptr when parent or after is not an item of this tree.
  HTREEITEM InsertItem(const std::string& text, int image, int selected_image,
                       HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  // Deletes the item and its children; TVI_ROOT deletes all. A deleted selection is cleared
  // (TVN_SELCHANGED with no new item, as on Windows).
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  bool IsItem(HTREEITEM item) const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;  // TVI_ROOT or nullptr: the first root
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  int GetCount() const;
  std::string GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const std::string& text);
  BOOL SetItemData(HTREEITEM item, std::uintptr_t data);
  std::uintptr_t GetItemData(HTREEITEM item) const;
  BOOL GetItemImage(HTREEITEM item, int* image, int* selected_image) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selected_image);
  // TRUE when the item has at least one child item.
  BOOL ItemHasChildren(HTREEITEM item) const;
  UINT GetItemState(HTREEITEM item, UINT mask) const;

  // Programmatic expand or collapse (TVM_EXPAND). TVN_ITEMEXPANDING/ED are sent only on the item's
  // first expansion (no TVIS_EXPANDEDONCE yet); an item already in the asked state succeeds
  // without notifying; an item without children fails and sends nothing.
  BOOL Expand(HTREEITEM item, UINT action);
  // Selects an item (nullptr clears the selection): TVN_SELCHANGED with TVC_UNKNOWN.
  BOOL SelectItem(HTREEITEM item);
  HTREEITEM GetSelectedItem() const { return m_selected; }
  // Drag-and-drop target highlight (nullptr clears it).
  BOOL SelectDropTarget(HTREEITEM item);
  HTREEITEM GetDropHilightItem() const { return m_drop_target; }

  // The item found by its texts from the root down ("a/b/c" as a list); nullptr when none.
  HTREEITEM FindByPath(const std::vector<std::string>& path) const;
  // A person clicks the item: TVN_SELCHANGED with TVC_BYMOUSE (when it changes), NM_CLICK.
  bool PersonPick(HTREEITEM item);
  // A click, then NM_DBLCLK; when the parent answers 0 the item with children toggles as a
  // person's expand does.
  bool PersonDoubleClick(HTREEITEM item);
  // A person clicks the item's expand button: TVN_ITEMEXPANDING (a nonzero answer vetoes),
  // the change, TVN_ITEMEXPANDED; the item gains TVIS_EXPANDEDONCE.
  bool PersonExpand(HTREEITEM item, UINT action);

 private:
  std::unique_ptr<TreeItem> m_root;
  HTREEITEM m_selected = nullptr;
  HTREEITEM m_drop_target = nullptr;
};

class ProgressControl final : public Window {
 public:
  ProgressControl(Window* parent, const ControlTemplate& t);
  void SetRange32(int low, int high);
  void GetRange(int* low, int* high) const;
  int SetPos(int pos);  // clamped to the range; returns the previous position
  int GetPos() const { return m_pos; }
  int SetStep(int step);
  int StepIt();  // wraps to the low end past the high end, as Windows does

 private:
  int m_low = 0;
  int m_high = 100;
  int m_pos = 0;
  int m_step = 10;
};

// Makes the control a template describes.
std::unique_ptr<Window> CreateControl(Window* parent, const ControlTemplate& t);

}  // namespace plat
