// The frame every picker dialog of both generations shares: a directory tree on the left filled
// level by level as the user expands it, a selection tree on the right whose roots collect the
// chosen entries, the add, remove and remove-all buttons, the limit test, double clicks, and the
// OK and Cancel icon buttons. A picker derives from it with its own record type and implements
// the hooks with its own rules.
//
// Records are owned by the frame's two pools; tree items point at them. Every tree item is
// deleted before the records go, so no item ever points at a freed record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addressbook/common/addr_record.h"
#include "addressbook/pickers/icon_button.h"
#include "addressbook/pickers/record_pool.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace addressbook {

// Control ids of the frame.
constexpr int IDC_LEFT_TREE = 1097;
constexpr int IDC_RIGHT_TREE = 1098;
constexpr int IDC_ADD = 1103;
constexpr int IDC_REMOVE = 1100;
constexpr int IDC_REMOVE_ALL = 1101;
constexpr int IDI_OK_ICON = 134;      // a check mark
constexpr int IDI_CANCEL_ICON = 133;  // a cross

// What an add did; a bulk add stops at LimitReached.
enum class AddResult { Added, Skipped, LimitReached };

template <typename Record>
class CPickerFrame : public plat::Dialog {
 public:
  using HTREEITEM = plat::HTREEITEM;

  CPickerFrame(const plat::ResourceModule& resources, int template_id, plat::Window* parent)
      : plat::Dialog(resources, template_id, parent) {}
  ~CPickerFrame() override { FreeRecords(); }

  // 0 or less: no limit.
  int m_nMaxCount = 0;

  plat::TreeViewControl* left() const { return Tree(IDC_LEFT_TREE, &m_left_tree); }
  plat::TreeViewControl* right() const { return Tree(IDC_RIGHT_TREE, &m_right_tree); }
  CIconButton& ok_button() { return m_ok; }
  CIconButton& cancel_button() { return m_cancel; }
  const std::vector<HTREEITEM>& right_roots() const { return m_right_roots; }
  std::size_t left_record_count() const { return m_left_records.size(); }
  std::size_t right_record_count() const { return m_right_records.size(); }

 protected:
  // --- What each picker implements.
  // The right roots, in order, inserted with InsertRightRoot.
  virtual void CreateRightRoots() = 0;
  // The page's preset entries under the right roots.
  virtual void ParseInitialList() = 0;
  // The left roots, each filled with its first level.
  virtual void InsertLeftRoots() = 0;
  // Loads the children of an item of the left tree (the frame removes the placeholder after).
  virtual void LoadChildren(HTREEITEM item) = 0;
  // Adds the left tree's selection under root.
  virtual AddResult AddSelected(HTREEITEM root) = 0;
  // A double click on the left tree, its selection being item; true consumes it (the tree does
  // not expand or collapse).
  virtual bool OnLeftDoubleClick(HTREEITEM item) = 0;
  // Builds the result texts from the right roots (on OK).
  virtual void StoreResults() = 0;
  // An add button other than IDC_ADD (the mail picker's three); false when id is not one.
  virtual bool OnAddButton(int id) {
    if (id != IDC_ADD || m_right_roots.empty()) {
      return false;
    }
    AddSelected(m_right_roots.front());
    return true;
  }

  // An entry of the right tree is about to go (remove button or double click); ResetSelection
  // goes through CreateRightRoots instead.
  virtual void OnEntryRemoved(HTREEITEM /*root*/, const Record* /*record*/) {}

  // --- Helpers for the pickers.
  Record* RecordOf(const plat::TreeViewControl* tree, HTREEITEM item) const {
    return item == nullptr ? nullptr : reinterpret_cast<Record*>(tree->GetItemData(item));
  }
  // The frame takes the record; the item points at it.
  Record* AttachLeft(HTREEITEM item, Record&& record) {
    return Attach(left(), item, std::move(record), &m_left_records);
  }
  Record* AttachRight(HTREEITEM item, Record&& record) {
    return Attach(right(), item, std::move(record), &m_right_records);
  }
  // The frame keeps a copy of record, made in its place.
  Record* AttachRight(HTREEITEM item, const Record& record) {
    return Attach(right(), item, record, &m_right_records);
  }
  // The frame takes a whole level's records where they stand (see RecordPool::AddAll);
  // items then point at them with AttachLeft(item, &first[i]).
  Record* KeepLeftRecords(std::vector<Record>&& records) {
    return m_left_records.AddAll(std::move(records));
  }
  // Requires: kept came from KeepLeftRecords.
  void AttachLeft(HTREEITEM item, Record* kept) {
    left()->SetItemData(item, reinterpret_cast<std::uintptr_t>(kept));
  }
  Record* AttachLeft(HTREEITEM item, std::unique_ptr<Record> record) {
    return AttachLeft(item, std::move(*record));
  }
  Record* AttachRight(HTREEITEM item, std::unique_ptr<Record> record) {
    return AttachRight(item, std::move(*record));
  }
  HTREEITEM InsertRightRoot(const std::string& text) {
    HTREEITEM root = right()->InsertItem(text, kImageUnit, kImageUnit);
    m_right_roots.push_back(root);
    return root;
  }
  void InsertPlaceholder(HTREEITEM parent) {
    left()->InsertItem(kPlaceholderNoChildren, kImageBlank, kImageBlank, parent);
  }
  // Replaces every child of parent by the network-error placeholder.
  void ShowNetworkError(HTREEITEM parent) {
    DeleteChildren(left(), parent);
    left()->InsertItem(kPlaceholderNetworkError, kImageBlank, kImageBlank, parent);
  }
  static bool IsRealItem(const plat::TreeViewControl* tree, HTREEITEM item) {
    return item != nullptr && IsRealItemText(tree->GetItemText(item));
  }
  static bool HasRealChild(const plat::TreeViewControl* tree, HTREEITEM item) {
    for (HTREEITEM c = tree->GetChildItem(item); c != nullptr; c = tree->GetNextSiblingItem(c)) {
      if (IsRealItem(tree, c)) {
        return true;
      }
    }
    return false;
  }
  static bool HasRealLeafChild(const plat::TreeViewControl* tree, HTREEITEM item) {
    for (HTREEITEM c = tree->GetChildItem(item); c != nullptr; c = tree->GetNextSiblingItem(c)) {
      if (IsRealItem(tree, c) && !tree->ItemHasChildren(c)) {
        return true;
      }
    }
    return false;
  }
  static void DeleteChildren(plat::TreeViewControl* tree, HTREEITEM item) {
    while (HTREEITEM child = tree->GetChildItem(item)) {
      tree->DeleteItem(child);
    }
  }
  // The root of the right tree that item stands under (or is); nullptr for none.
  HTREEITEM RightRootOf(HTREEITEM item) const {
    while (item != nullptr && right()->GetParentItem(item) != nullptr) {
      item = right()->GetParentItem(item);
    }
    return item;
  }
  // The texts of item's ancestors in the left tree, parent first, joined with "/"; the left root
  // is left out.
  std::string AncestorPath(HTREEITEM item) const { return PathTo(left()->GetParentItem(item)); }
  // The same path for every child of parent: parent's text and its ancestors', the root left out.
  std::string PathTo(HTREEITEM parent) const {
    std::string path;
    for (HTREEITEM a = parent; a != nullptr && left()->GetParentItem(a) != nullptr;
         a = left()->GetParentItem(a)) {
      path += (path.empty() ? "" : "/") + left()->GetItemText(a);
    }
    return path;
  }
  static bool IsExpanded(const plat::TreeViewControl* tree, HTREEITEM item) {
    return (tree->GetItemState(item, plat::TVIS_EXPANDED) & plat::TVIS_EXPANDED) != 0;
  }
  // The limit test of interactive adds: true (after the message) when no more may be added.
  bool LimitReached() {
    if (m_nMaxCount <= 0 || right()->GetCount() - 1 < m_nMaxCount) {
      return false;
    }
    const std::string text = "您选择的数目已达到最大值:" + std::to_string(m_nMaxCount);
    plat::MessageBoxA(hwnd(), text.c_str(), resources().name().c_str(), plat::MB_OK);
    return true;
  }
  // The left tree's selection for an interactive add, after the limit test; nullptr with *refusal
  // set when there is none (Skipped) or the limit is reached (LimitReached, message shown).
  HTREEITEM SelectionToAdd(AddResult* refusal) {
    HTREEITEM item = left()->GetSelectedItem();
    if (item == nullptr) {
      *refusal = AddResult::Skipped;
      return nullptr;
    }
    if (LimitReached()) {
      *refusal = AddResult::LimitReached;
      return nullptr;
    }
    return item;
  }
  // Adds every real child of parent with AddSelected, selecting each in turn; stops at the
  // limit (whose message then shows once). Selects parent again at the end.
  AddResult AddChildren(HTREEITEM parent, HTREEITEM root) {
    AddResult last = AddResult::Skipped;
    for (HTREEITEM c = left()->GetChildItem(parent); c != nullptr;
         c = left()->GetNextSiblingItem(c)) {
      if (!IsRealItem(left(), c)) {
        continue;
      }
      left()->SelectItem(c);
      last = AddSelected(root);
      if (last == AddResult::LimitReached) {
        break;
      }
    }
    left()->SelectItem(parent);
    return last;
  }

  void RemoveSelected() {
    HTREEITEM item = right()->GetSelectedItem();
    if (item != nullptr && right()->GetParentItem(item) != nullptr) {
      OnEntryRemoved(RightRootOf(item), RecordOf(right(), item));
      right()->DeleteItem(item);  // its record stays in the list until the dialog ends
    }
  }
  void ResetSelection() {
    right()->DeleteAllItems();
    m_right_roots.clear();
    m_right_records.Clear();
    CreateRightRoots();
  }

  // --- The dialog's own handlers.
  plat::BOOL OnInitDialog() override {
    plat::Dialog::OnInitDialog();
    if (m_ok.SubclassDlgItem(plat::IDOK, this)) {
      m_ok.SetIcons(IDI_OK_ICON, 0, 32, 32);
      m_ok.SetFlat(plat::kFalse);
    }
    if (m_cancel.SubclassDlgItem(plat::IDCANCEL, this)) {
      m_cancel.SetIcons(IDI_CANCEL_ICON, 0, 32, 32);
      m_cancel.SetFlat(plat::kFalse);
    }
    ResetSelection();
    ParseInitialList();
    InsertLeftRoots();
    return plat::kTrue;
  }

  void OnShow() override {
    m_ok.Paint();
    m_cancel.Paint();
  }

  plat::BOOL OnCommand(int id, plat::UINT code) override {
    if (code == plat::BN_CLICKED) {
      if (id == IDC_REMOVE) {
        RemoveSelected();
        return plat::kTrue;
      }
      if (id == IDC_REMOVE_ALL) {
        ResetSelection();
        return plat::kTrue;
      }
      if (OnAddButton(id)) {
        return plat::kTrue;
      }
    }
    return plat::Dialog::OnCommand(id, code);
  }

  plat::LRESULT OnNotify(const plat::Notification& n) override {
    if (n.id_from == IDC_LEFT_TREE && n.code == plat::TVN_ITEMEXPANDING) {
      left()->SelectItem(n.item);
      if (n.action != plat::TVE_COLLAPSE && !HasRealChild(left(), n.item)) {
        LoadChildren(n.item);
        if (HasRealChild(left(), n.item)) {
          left()->DeleteItem(left()->GetChildItem(n.item));
        }
      }
      return 0;  // the expansion always goes ahead
    }
    return plat::Dialog::OnNotify(n);
  }

  plat::BOOL PreTranslateMessage(const plat::MSG& msg) override {
    if (msg.message == plat::WM_LBUTTONDBLCLK) {
      if (left() != nullptr && msg.hwnd == left()->hwnd()) {
        return OnLeftDoubleClick(left()->GetSelectedItem()) ? plat::kTrue : plat::kFalse;
      }
      if (right() != nullptr && msg.hwnd == right()->hwnd()) {
        HTREEITEM item = right()->GetSelectedItem();
        if (item != nullptr && right()->GetParentItem(item) != nullptr) {
          RemoveSelected();
          return plat::kTrue;
        }
      }
    }
    return plat::Dialog::PreTranslateMessage(msg);
  }

  void OnOK() override {
    StoreResults();
    FreeRecords();
    EndDialog(plat::IDOK);
  }
  void OnCancel() override {
    FreeRecords();
    EndDialog(plat::IDCANCEL);
  }

 private:
  // The dialog's tree control with id, its type checked once per control rather than at every
  // one of the several calls a bulk add makes per entry.
  struct TreeCache {
    plat::Window* control = nullptr;
    plat::TreeViewControl* tree = nullptr;
  };
  plat::TreeViewControl* Tree(int id, TreeCache* cache) const {
    plat::Window* control = GetDlgItem(id);
    if (control != cache->control) {
      cache->control = control;
      cache->tree = dynamic_cast<plat::TreeViewControl*>(control);
    }
    return cache->tree;
  }

  template <typename Source>
  Record* Attach(plat::TreeViewControl* tree, HTREEITEM item, Source&& record,
                 RecordPool<Record>* pool) {
    Record* kept = pool->Add(std::forward<Source>(record));
    tree->SetItemData(item, reinterpret_cast<std::uintptr_t>(kept));
    return kept;
  }
  // The trees' items go first, so none points at a freed record.
  void FreeRecords() {
    if (created()) {
      if (left() != nullptr) {
        left()->DeleteAllItems();
      }
      if (right() != nullptr) {
        right()->DeleteAllItems();
      }
    }
    m_right_roots.clear();
    m_left_records.Clear();
    m_right_records.Clear();
  }

  CIconButton m_ok;
  CIconButton m_cancel;
  mutable TreeCache m_left_tree;
  mutable TreeCache m_right_tree;
  RecordPool<Record> m_left_records;
  RecordPool<Record> m_right_records;
  std::vector<HTREEITEM> m_right_roots;
};

}  // namespace addressbook
