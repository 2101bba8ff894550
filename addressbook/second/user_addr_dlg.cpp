// The user picker's roots, loads, add rule, double-click and search.
#include "addressbook/second/user_addr_dlg.h"

#include "addressbook/common/addr_record.h"
#include "addressbook/second/raw_queries.h"
#include "addressbook/second/search_hits.h"
#include "addressbook/second/tiv_resources.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

namespace tivaddress {

using plat::HTREEITEM;

CUserAddrDlg::CUserAddrDlg(const PickerInputs& inputs, std::string* result)
    : RawPickerDlg(kUserPickerDialog, inputs, result, LevelRule::UsersAndOrganisations,
                   DuplicateRule::UserId, "已选择用户:") {}

plat::BOOL CUserAddrDlg::OnInitDialog() {
  InitTrees();
  if (!m_inputs.preset.empty()) {
    for (std::string& piece : PresetPieces(m_inputs.preset)) {
      CRawItem item;
      item.SetRaw(std::move(piece));
      AddRecord(item);
    }
  }
  HTREEITEM root = m_left_tree->InsertItem(m_inputs.root_name, addressbook::kImageUnit,
                                           addressbook::kImageUnit);
  m_left.FillLevel(m_provider, UserRootQuery(m_provider, m_inputs.root_org), root);
  return plat::kTrue;
}

void CUserAddrDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kSearchEdit, m_search_text);
  plat::DDX_Radio(dx, kSearchTypeFirstRadio, m_search_type);
}

void CUserAddrDlg::LoadChildren(HTREEITEM node) {
  const CRawItem* item = m_left.ItemOf(node);
  if (item == nullptr) {
    return;
  }
  std::string query = item->IsLeaf()
                          ? UserLeafQuery(m_provider, item->GetOrgId(), m_inputs.filter)
                          : UserNodeQuery(m_provider, item->GetOrgId(), m_inputs.filter);
  m_left.FillLevel(m_provider, query, node);
  m_left.DropFirstPlaceholder(node);
}

bool CUserAddrDlg::Accepts(HTREEITEM node, const CRawItem& item) const {
  return !m_left_tree->ItemHasChildren(node) && !item.GetUsid().empty();
}

plat::BOOL CUserAddrDlg::OnLeftDoubleClick(HTREEITEM node) {
  if (!m_left_tree->ItemHasChildren(node)) {
    AddSelected();
    return plat::kFalse;
  }
  bool was_expanded = IsExpanded(node);
  m_left_tree->Expand(node, plat::TVE_EXPAND);
  if (m_left.HasRealLeafChild(node) &&
      plat::MessageBoxA(hwnd(), "您确认要选择当前组下的所有用户吗? ", "请选择",
                        plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) ==
          plat::IDYES) {
    AddChildren(node, [this](HTREEITEM child) { return !m_left_tree->ItemHasChildren(child); });
  }
  return was_expanded ? plat::kFalse : plat::kTrue;
}

plat::BOOL CUserAddrDlg::PreTranslateMessage(const plat::MSG& msg) {
  if (msg.message == plat::WM_KEYDOWN && msg.wParam == plat::VK_RETURN &&
      GetDlgItem(kSearchEdit) != nullptr && msg.hwnd == GetDlgItem(kSearchEdit)->hwnd()) {
    Search();
    return plat::kTrue;
  }
  return RawPickerDlg::PreTranslateMessage(msg);
}

void CUserAddrDlg::Search() {
  if (LimitReached()) {
    return;
  }
  UpdateData(plat::kTrue);
  std::string text = plat::GbkTrim(m_search_text);
  if (text.empty()) {
    return;
  }
  std::string key = text;
  std::size_t at = plat::GbkFind(text, '@');
  if (m_search_type == 1 && at != std::string::npos && at > 0) {
    key = text.substr(0, at);
  }
  CRawItemArray hits;
  if (m_provider.Query(UserSearchQuery(m_provider, key, m_search_type, m_inputs.root_org,
                                       m_inputs.filter),
                       &hits) != 0) {
    // A hit without a user id is no user; it is not offered.
    CRawItemArray users;
    for (CRawItem& hit : hits) {
      if (!hit.GetUsid().empty()) {
        users.push_back(std::move(hit));
      }
    }
    if (users.empty()) {
      plat::MessageBoxA(hwnd(), "没有符合条件的记录!", "Ossen地址本",
                        plat::MB_OK | plat::MB_ICONWARNING);
    } else if (users.size() == 1) {
      AddRecord(users[0]);
    } else {
      int chosen = ChooseSearchHit(this, users);
      if (chosen >= 0 && static_cast<std::size_t>(chosen) < users.size()) {
        AddRecord(users[chosen]);
      }
      GotoDlgCtrl(GetDlgItem(plat::IDOK));
    }
  }
  GetEdit(kSearchEdit)->SetSel(0, -1);
}

plat::BOOL CUserAddrDlg::OnCommand(int id, plat::UINT code) {
  if (code == plat::BN_CLICKED && id == kSearchButton) {
    Search();
    return plat::kTrue;
  }
  if (code == plat::BN_CLICKED && id == kAddButton) {
    AddSelected();
    GotoDlgCtrl(GetDlgItem(plat::IDOK));
    return plat::kTrue;
  }
  return RawPickerDlg::OnCommand(id, code);
}

int RunUserPicker(const PickerInputs& inputs, std::string* result) {
  CUserAddrDlg dialog(inputs, result);
  return static_cast<int>(dialog.DoModal());
}

}  // namespace tivaddress
