// The department picker's root, loads, add rule, double-click and locate field.
#include "addressbook/second/dept_addr_dlg.h"

#include "addressbook/common/addr_record.h"
#include "addressbook/second/raw_queries.h"
#include "addressbook/second/tiv_resources.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

namespace tivaddress {

using plat::HTREEITEM;

std::string DeptRootRaw(const std::string& group_id, const std::string& org,
                        const std::string& name) {
  std::size_t slash = plat::GbkFind(name, '/');
  std::string group_name = slash == std::string::npos || slash == 0 ? name : name.substr(0, slash);
  return "GPID=" + group_id + ":ORGID=" + org + ":GPNM=" + group_name + ":NAME=" + name +
         ":TEXT=" + name;
}

CDeptAddrDlg::CDeptAddrDlg(const PickerInputs& inputs, std::string* result)
    : RawPickerDlg(kDeptPickerDialog, inputs, result, LevelRule::DepartmentsOnly,
                   DuplicateRule::OrgId, "已选择部门:") {}

plat::BOOL CDeptAddrDlg::OnInitDialog() {
  InitTrees();
  if (!m_inputs.preset.empty()) {
    for (std::string& piece : PresetPieces(m_inputs.preset)) {
      CRawItem item;
      item.SetRaw(std::move(piece));
      item.Trim();
      AddRecord(item);
    }
  }
  HTREEITEM root = m_left_tree->InsertItem(m_inputs.root_name, addressbook::kImageUnit,
                                           addressbook::kImageUnit);
  m_left.Attach(root, CRawItem(m_inputs.root_name,
                               DeptRootRaw(kRootGroupId, m_inputs.root_org, m_inputs.root_name)));
  m_left.FillLevel(m_provider, DeptRootQuery(m_provider, m_inputs.root_org, m_inputs.filter),
                   root);
  return plat::kTrue;
}

void CDeptAddrDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kLocateEdit, m_locate_text);
  plat::DDV_MaxChars(dx, m_locate_text, 50);
}

void CDeptAddrDlg::LoadChildren(HTREEITEM node) {
  const CRawItem* item = m_left.ItemOf(node);
  if (item == nullptr || item->IsLeaf()) {
    return;
  }
  m_left.FillLevel(m_provider, DeptNodeQuery(m_provider, item->GetOrgId(), m_inputs.filter), node);
  m_left.DropFirstPlaceholder(node);
}

bool CDeptAddrDlg::Accepts(HTREEITEM /*node*/, const CRawItem& /*item*/) const { return true; }

plat::BOOL CDeptAddrDlg::OnLeftDoubleClick(HTREEITEM node) {
  if (!m_left_tree->ItemHasChildren(node)) {
    AddSelected();
    return plat::kFalse;
  }
  bool was_expanded = IsExpanded(node);
  m_left_tree->Expand(node, plat::TVE_EXPAND);
  const CRawItem* item = m_left.ItemOf(node);
  std::string name = item != nullptr ? item->GetName() : std::string();
  if (m_left.HasRealChild(node) &&
      plat::MessageBoxA(hwnd(),
                        ("是(Y): 选择" + name + "下的所有部门; 否(N): 选择" + name + "。").c_str(),
                        "请选择", plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) ==
          plat::IDYES) {
    AddChildren(node, [](HTREEITEM) { return true; });
  } else {
    // No, or nothing below it to offer: the department itself.
    m_left_tree->SelectItem(node);
    AddSelected();
  }
  return was_expanded ? plat::kFalse : plat::kTrue;
}

void CDeptAddrDlg::Locate() {
  std::string text = GetDlgItemText(kLocateEdit);
  if (text.empty()) {
    // Every text holds the empty one; there is nothing to point at.
    m_left_tree->SelectDropTarget(nullptr);
    return;
  }
  // Pre-order over the loaded nodes, placeholders included.
  std::vector<HTREEITEM> pending;
  for (HTREEITEM root = m_left_tree->GetRootItem(); root != nullptr;
       root = m_left_tree->GetNextSiblingItem(root)) {
    pending.insert(pending.begin(), root);
  }
  while (!pending.empty()) {
    HTREEITEM node = pending.back();
    pending.pop_back();
    if (plat::GbkFind(m_left_tree->GetItemText(node), text) != std::string::npos) {
      m_left_tree->SelectDropTarget(node);
      return;
    }
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = m_left_tree->GetChildItem(node); child != nullptr;
         child = m_left_tree->GetNextSiblingItem(child)) {
      children.push_back(child);
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  m_left_tree->SelectDropTarget(nullptr);
  SetDlgItemText(kLocateEdit, "");
}

plat::BOOL CDeptAddrDlg::OnCommand(int id, plat::UINT code) {
  if (id == kLocateEdit && code == plat::EN_CHANGE) {
    if (m_left_tree != nullptr) {
      Locate();
    }
    return plat::kTrue;
  }
  return RawPickerDlg::OnCommand(id, code);
}

int RunDeptPicker(const PickerInputs& inputs, std::string* result) {
  CDeptAddrDlg dialog(inputs, result);
  return static_cast<int>(dialog.DoModal());
}

}  // namespace tivaddress
