/*
 * Shared behaviour of the two second-generation pickers on the picker frame. Left-tree levels are
 * filled from the provider's raw answers. Chosen items are copied under the one right root and
 * noted in the RawSelection, which the duplicate test reads. On OK, StoreResults turns the live
 * entries into the result string.
 */
#include "addressbook/second/raw_picker_dlg.h"

#include <memory>

#include "addressbook/second/tiv_resources.h"

namespace tivaddress {

RawPickerDlg::RawPickerDlg(int template_id, const PickerInputs& inputs, std::string* result,
                           LevelRule levels, DuplicateRule duplicates,
                           std::string right_root_text)
    : addressbook::CPickerFrame<CRawItem>(TivResources(), template_id, nullptr),
      m_inputs(inputs),
      m_provider(inputs.settings),
      m_result(result),
      m_levels(levels),
      m_selection(duplicates),
      m_right_root_text(std::move(right_root_text)) {
  // This is set in the body because m_nMaxCount belongs to the frame base and cannot appear in
  // this initializer list.
  m_nMaxCount = inputs.maximum;
}

void RawPickerDlg::CreateRightRoots() {
  // Entries noted for earlier roots refer to the old nodes, so the index is emptied before the new
  // root goes in.
  m_selection.Clear();
  InsertRightRoot(m_right_root_text);
}

// Only entries whose nodes still carry their item are written, so entries removed from the right
// tree drop out of the result.
void RawPickerDlg::StoreResults() { *m_result = m_selection.BuildOutputList(*right()); }

bool RawPickerDlg::FillLevel(const std::string& query, HTREEITEM node) {
  CRawItemArray items;
  if (m_provider.Query(query, &items) == 0) {
    ShowNetworkError(node);
    return false;
  }
  for (CRawItem& item : items) {
    const bool user = !item.GetUsid().empty();
    if (m_levels == LevelRule::DepartmentsOnly && user) {
      continue;
    }
    const int image = ImageForRecord(item);
    HTREEITEM child = left()->InsertItem(item.GetText(), image, image, node);
    // A blank-image record still shows as a node, but it carries no item and gets no placeholder.
    if (image == addressbook::kImageBlank) {
      continue;
    }
    // With users kept, "ORGID=1:TEXT=b" is expandable and "USID=9:TEXT=a" is not. With departments
    // only, "LEAF=Y:ORGID=1" is not expandable and "ORGID=1" is. This is computed before the move
    // below empties item.
    const bool expandable = m_levels == LevelRule::DepartmentsOnly ? !item.IsLeaf() : !user;
    AttachLeft(child, std::move(item));
    if (expandable) {
      InsertPlaceholder(child);
    }
  }
  return true;
}

void RawPickerDlg::Insert(const CRawItem& item) {
  const int image = ImageForRecord(item);
  HTREEITEM node = right()->InsertItem(SelectionLabel(item), image, image, right_root());
  // The right node gets its own copy, and the selection keeps the frame-owned pointer that
  // AttachRight returns.
  m_selection.Note(node, AttachRight(node, CRawItem(item)));
  right()->Expand(right_root(), plat::TVE_EXPAND);
}

void RawPickerDlg::AddRecord(const CRawItem& item) {
  if (!m_selection.IsDuplicate(*right(), item)) {
    Insert(item);
  }
}

AddResult RawPickerDlg::AddSelected(HTREEITEM /*root*/) {
  AddResult refusal = AddResult::Skipped;
  // SelectionToAdd can refuse with its own result, which is passed on unchanged.
  HTREEITEM node = SelectionToAdd(&refusal);
  if (node == nullptr) {
    return refusal;
  }
  const CRawItem* item = RecordOf(left(), node);
  // The item check comes first, because the other tests dereference the item.
  if (item == nullptr || !Accepts(node, *item) || m_selection.IsDuplicate(*right(), *item) ||
      !IsRealItem(left(), node)) {
    return AddResult::Skipped;
  }
  Insert(*item);
  return AddResult::Added;
}

bool RawPickerDlg::ExpandForDoubleClick(HTREEITEM node, bool* was_expanded) {
  if (!left()->ItemHasChildren(node)) {
    // A node without children is added rather than expanded, and false tells the caller nothing
    // was expanded.
    AddSelected(right_root());
    return false;
  }
  *was_expanded = (left()->GetItemState(node, plat::TVIS_EXPANDED) & plat::TVIS_EXPANDED) != 0;
  left()->Expand(node, plat::TVE_EXPAND);
  return true;
}

}  // namespace tivaddress
