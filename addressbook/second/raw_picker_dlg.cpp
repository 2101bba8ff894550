#include "addressbook/second/raw_picker_dlg.h"

#include "addressbook/second/tiv_resources.h"
#include "platform/ui/message_box.h"

namespace tivaddress {

using plat::HTREEITEM;

RawPickerDlg::RawPickerDlg(int template_id, const PickerInputs& inputs, std::string* result,
                           LevelRule levels, DuplicateRule duplicates,
                           std::string right_root_text)
    : plat::Dialog(TivResources(), template_id),
      m_inputs(inputs),
      m_provider(inputs.settings),
      m_left(levels),
      m_right(duplicates),
      m_result(result),
      m_right_root_text(std::move(right_root_text)) {}

void RawPickerDlg::InitTrees() {
  // The trees first: loading the fields into the controls already notifies the handlers.
  m_left_tree = GetTreeView(kLeftTree);
  m_right_tree = GetTreeView(kRightTree);
  m_left.SetTree(m_left_tree);
  m_right.SetTree(m_right_tree);
  plat::Dialog::OnInitDialog();
  m_right.Reset(m_right_root_text);
}

bool RawPickerDlg::LimitReached() {
  if (m_inputs.maximum <= 0 || m_right_tree->GetCount() - 1 < m_inputs.maximum) {
    return false;
  }
  plat::MessageBoxA(hwnd(), ("您选择的数目已达到最大值:" + std::to_string(m_inputs.maximum)).c_str(),
                    kAppName, plat::MB_OK);
  return true;
}

void RawPickerDlg::AddRecord(const CRawItem& item) {
  if (!m_right.IsDuplicate(item)) {
    m_right.Insert(item);
  }
}

AddOutcome RawPickerDlg::AddSelected() {
  HTREEITEM node = m_left_tree->GetSelectedItem();
  if (node == nullptr) {
    return AddOutcome::Skipped;
  }
  if (LimitReached()) {
    return AddOutcome::Limit;
  }
  const CRawItem* item = m_left.ItemOf(node);
  if (item == nullptr || !Accepts(node, *item) || m_right.IsDuplicate(*item) ||
      !m_left.IsRealItem(node)) {
    return AddOutcome::Skipped;
  }
  m_right.Insert(*item);
  return AddOutcome::Added;
}

bool RawPickerDlg::IsExpanded(HTREEITEM node) const {
  return (m_left_tree->GetItemState(node, plat::TVIS_EXPANDED) & plat::TVIS_EXPANDED) != 0;
}

plat::LRESULT RawPickerDlg::OnNotify(const plat::Notification& notification) {
  if (notification.code == plat::TVN_ITEMEXPANDING && notification.id_from == kLeftTree) {
    HTREEITEM node = notification.item;
    m_left_tree->SelectItem(node);
    if (notification.action == plat::TVE_EXPAND && !m_left.HasRealChild(node)) {
      LoadChildren(node);
    }
  }
  return 0;
}

plat::BOOL RawPickerDlg::PreTranslateMessage(const plat::MSG& msg) {
  if (msg.message == plat::WM_LBUTTONDBLCLK && m_left_tree != nullptr) {
    if (msg.hwnd == m_left_tree->hwnd()) {
      HTREEITEM node = m_left_tree->GetSelectedItem();
      return node != nullptr ? OnLeftDoubleClick(node) : plat::kFalse;
    }
    if (msg.hwnd == m_right_tree->hwnd()) {
      HTREEITEM node = m_right_tree->GetSelectedItem();
      if (node != nullptr && m_right_tree->GetParentItem(node) != nullptr) {
        m_right.Remove(node);
        return plat::kTrue;
      }
    }
  }
  return plat::Dialog::PreTranslateMessage(msg);
}

plat::BOOL RawPickerDlg::OnCommand(int id, plat::UINT code) {
  if (code == plat::BN_CLICKED) {
    switch (id) {
      case kAddButton:
        AddSelected();
        return plat::kTrue;
      case kRemoveButton:
        m_right.Remove(m_right_tree->GetSelectedItem());
        return plat::kTrue;
      case kRemoveAllButton:
        m_right.Reset(m_right_root_text);
        return plat::kTrue;
      default:
        break;
    }
  }
  return plat::Dialog::OnCommand(id, code);
}

void RawPickerDlg::OnOK() {
  *m_result = m_right.BuildOutputList();
  EndDialog(plat::IDOK);
}

}  // namespace tivaddress
