// The department picker's root, loads, add rule, double click and locate field.
#include "addressbook/second/dept_addr_dlg.h"

#include <memory>

#include "addressbook/second/raw_queries.h"
#include "addressbook/second/tiv_resources.h"
#include "platform/text/gbk.h"

namespace tivaddress {

std::string DeptRootRaw(const std::string& group_id, const std::string& org,
                        const std::string& name) {
  // A character-aware search, so a GBK trail byte equal to '/' is not taken for a slash.
  std::size_t slash = plat::GbkFind(name, '/');
  // A slash at position 0 keeps the whole name: "/Branch" gives GPNM "/Branch", while "Head
  // office/Branch" gives "Head office".
  std::string group_name = slash == std::string::npos || slash == 0 ? name : name.substr(0, slash);
  return "GPID=" + group_id + ":ORGID=" + org + ":GPNM=" + group_name + ":NAME=" + name +
         ":TEXT=" + name;
}

CDeptAddrDlg::CDeptAddrDlg(const PickerInputs& inputs, std::string* result)
    : RawPickerDlg(kDeptPickerDialog, inputs, result, LevelRule::DepartmentsOnly,
                   DuplicateRule::OrgId, "已选择部门:") {}

void CDeptAddrDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kLocateEdit, m_locate_text);
  // The locate field takes at most 50 characters.
  plat::DDV_MaxChars(dx, m_locate_text, 50);
}

void CDeptAddrDlg::ParseInitialList() {
  if (m_inputs.preset.empty()) {
    return;
  }
  for (std::string& piece : PresetPieces(m_inputs.preset)) {
    CRawItem item;
    item.SetRaw(std::move(piece));
    // Trimming comes before AddRecord, so "  ORGID=9:TEXT=p  " is stored without its spaces.
    item.Trim();
    AddRecord(item);
  }
}

void CDeptAddrDlg::InsertLeftRoots() {
  HTREEITEM root = left()->InsertItem(m_inputs.root_name, addressbook::kImageUnit,
                                      addressbook::kImageUnit);
  // The root is itself a choosable entry, carrying a raw string built from the root inputs.
  AttachLeft(root, std::make_unique<CRawItem>(
                       m_inputs.root_name,
                       DeptRootRaw(kRootGroupId, m_inputs.root_org, m_inputs.root_name)));
  // The first level is read at once, through the root query, which spells the argument "OrgID".
  FillLevel(DeptRootQuery(m_provider, m_inputs.root_org, m_inputs.filter), root);
}

void CDeptAddrDlg::LoadChildren(HTREEITEM node) {
  const CRawItem* item = RecordOf(left(), node);
  // A leaf, or a node without a record, sends no request.
  if (item == nullptr || item->IsLeaf()) {
    return;
  }
  FillLevel(DeptNodeQuery(m_provider, item->GetOrgId(), m_inputs.filter), node);
}

bool CDeptAddrDlg::Accepts(HTREEITEM /*node*/, const CRawItem& /*item*/) const { return true; }

bool CDeptAddrDlg::OnLeftDoubleClick(HTREEITEM node) {
  bool was_expanded = false;
  if (node == nullptr || !ExpandForDoubleClick(node, &was_expanded)) {
    return false;
  }
  const CRawItem* item = RecordOf(left(), node);
  const std::string name = item != nullptr ? item->GetName() : std::string();
  // The question is asked only when the node has a real child below it. MB_DEFBUTTON2 makes No,
  // which chooses the department itself, the default answer.
  if (HasRealChild(left(), node) &&
      plat::MessageBoxA(hwnd(),
                        ("是(Y): 选择" + name + "下的所有部门; 否(N): 选择" + name + "。").c_str(),
                        "请选择", plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) ==
          plat::IDYES) {
    AddChildren(node, right_root());
  } else {
    // No, or nothing below it to offer: the department itself.
    left()->SelectItem(node);
    AddSelected(right_root());
  }
  return !was_expanded;
}

void CDeptAddrDlg::Locate() {
  const std::string text = GetDlgItemText(kLocateEdit);
  if (text.empty()) {
    // Every text holds the empty one; there is nothing to point at.
    left()->SelectDropTarget(nullptr);
    return;
  }
  // Pre-order over the loaded nodes, placeholders included.
  std::vector<HTREEITEM> pending;
  // Each root goes to the front, so the first root ends up at the back of the stack and is popped
  // first.
  for (HTREEITEM root = left()->GetRootItem(); root != nullptr;
       root = left()->GetNextSiblingItem(root)) {
    pending.insert(pending.begin(), root);
  }
  while (!pending.empty()) {
    HTREEITEM node = pending.back();
    pending.pop_back();
    if (plat::GbkFind(left()->GetItemText(node), text) != std::string::npos) {
      left()->SelectDropTarget(node);
      return;
    }
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = left()->GetChildItem(node); child != nullptr;
         child = left()->GetNextSiblingItem(child)) {
      children.push_back(child);
    }
    // Children are pushed in reverse, so the first child is popped next. The search therefore
    // keeps the tree's top-down order.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  // With no match, the highlight is cleared and the field emptied. The resulting change notice
  // comes back with empty text.
  left()->SelectDropTarget(nullptr);
  SetDlgItemText(kLocateEdit, "");
}

plat::BOOL CDeptAddrDlg::OnCommand(int id, plat::UINT code) {
  if (id == kLocateEdit && code == plat::EN_CHANGE) {
    // Locate dereferences left(), so it runs only once the tree exists.
    if (left() != nullptr) {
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
