// The user picker's root, loads, add rule, double click and search.
#include "addressbook/second/user_addr_dlg.h"

#include "addressbook/pickers/search_result_dialog.h"
#include "addressbook/second/raw_queries.h"
#include "addressbook/second/tiv_resources.h"
#include "platform/text/gbk.h"

namespace tivaddress {

// Hands the base dialog the user picker's rules: the left tree may hold users and organisations,
// the right tree keeps one entry per user id, and the last argument is the label of the right
// tree's root, which the tests address as the first part of a right-tree path.
CUserAddrDlg::CUserAddrDlg(const PickerInputs& inputs, std::string* result)
    : RawPickerDlg(kUserPickerDialog, inputs, result, LevelRule::UsersAndOrganisations,
                   DuplicateRule::UserId, "已选择用户:") {}

// Binds the search edit to m_search_text and the radio group to m_search_type, where the first
// radio is 0; Search calls UpdateData so both are read before use.
void CUserAddrDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kSearchEdit, m_search_text);
  plat::DDX_Radio(dx, kSearchTypeFirstRadio, m_search_type);
}

// An empty preset adds nothing. Otherwise each piece becomes a CRawItem through SetRaw and goes
// through AddRecord; the preset test expects repeats by user id to be dropped and the maximum not
// to apply here.
void CUserAddrDlg::ParseInitialList() {
  if (m_inputs.preset.empty()) {
    return;
  }
  for (std::string& piece : PresetPieces(m_inputs.preset)) {
    CRawItem item;
    item.SetRaw(std::move(piece));
    AddRecord(item);
  }
}

// The left tree has one root, labelled with root_name. Its first level is loaded at once through
// the root query for root_org, which carries no filter, so expanding the root sends no request.
void CUserAddrDlg::InsertLeftRoots() {
  HTREEITEM root = left()->InsertItem(m_inputs.root_name, addressbook::kImageUnit,
                                      addressbook::kImageUnit);
  FillLevel(UserRootQuery(m_provider, m_inputs.root_org), root);
}

// A node without a record returns at once. Leaf organisations are loaded with the leaf query,
// which lists users, and other organisations with the node query, which lists sub-units and users;
// both carry the caller's filter.
void CUserAddrDlg::LoadChildren(HTREEITEM node) {
  const CRawItem* item = RecordOf(left(), node);
  if (item == nullptr) {
    return;
  }
  FillLevel(item->IsLeaf() ? UserLeafQuery(m_provider, item->GetOrgId(), m_inputs.filter)
                           : UserNodeQuery(m_provider, item->GetOrgId(), m_inputs.filter),
            node);
}

// Only a node without children that has a non-empty user id can go to the right tree, so units,
// sub-organisations and text-only entries are refused.
bool CUserAddrDlg::Accepts(HTREEITEM node, const CRawItem& item) const {
  return !left()->ItemHasChildren(node) && !item.GetUsid().empty();
}

// Other ids return false and are not handled here. After adding, focus moves to OK, so Enter then
// closes the dialog.
bool CUserAddrDlg::OnAddButton(int id) {
  if (id != kAddButton) {
    return false;
  }
  AddSelected(right_root());
  GotoDlgCtrl(GetDlgItem(plat::IDOK));
  return true;
}

// ExpandForDoubleClick reports whether the node was already open. The add-all question is asked
// only when a real leaf child is present, and MB_DEFBUTTON2 makes No the default. Returning
// !was_expanded reports true only when this double click did the expanding.
bool CUserAddrDlg::OnLeftDoubleClick(HTREEITEM node) {
  bool was_expanded = false;
  if (node == nullptr || !ExpandForDoubleClick(node, &was_expanded)) {
    return false;
  }
  if (HasRealLeafChild(left(), node) &&
      plat::MessageBoxA(hwnd(), "您确认要选择当前组下的所有用户吗? ", "请选择",
                        plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) ==
          plat::IDYES) {
    // Children that are no users are skipped; only the limit ends the loop.
    AddChildren(node, right_root());
  }
  return !was_expanded;
}

// Enter in the search edit runs Search, and returning true keeps the key from reaching the base
// handler; every other message goes to the base class.
plat::BOOL CUserAddrDlg::PreTranslateMessage(const plat::MSG& msg) {
  plat::Window* search = GetDlgItem(kSearchEdit);
  if (msg.message == plat::WM_KEYDOWN && msg.wParam == plat::VK_RETURN && search != nullptr &&
      msg.hwnd == search->hwnd()) {
    Search();
    return plat::kTrue;
  }
  return RawPickerDlg::PreTranslateMessage(msg);
}

// At the limit nothing is queried. A blank search, after trimming, sends no request either. For
// mail searches (type 1) only the part before '@' is sent, so "ab@x" sends "ab", while "@x" is
// sent whole because at is 0. A failed query shows no box, but the edit text is still selected in
// full, so the next keystroke replaces it.
void CUserAddrDlg::Search() {
  if (LimitReached()) {
    return;
  }
  UpdateData(plat::kTrue);
  const std::string text = plat::GbkTrim(m_search_text);
  if (text.empty()) {
    return;
  }
  std::string key = text;
  const std::size_t at = plat::GbkFind(text, '@');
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
      // A single user is added without the chooser.
      AddRecord(users[0]);
    } else {
      std::vector<addressbook::SearchRow> rows;
      rows.reserve(users.size());
      for (const CRawItem& user : users) {
        rows.push_back({user.GetText(), user.GetPath()});
      }
      addressbook::CSearchResultDlg chooser(TivResources(), std::move(rows), this);
      // The chosen index is checked against users before use, so a cancelled chooser or a negative
      // index adds nothing.
      if (chooser.DoModal() == plat::IDOK && chooser.m_nSelected >= 0 &&
          static_cast<std::size_t>(chooser.m_nSelected) < users.size()) {
        AddRecord(users[chooser.m_nSelected]);
      }
      GotoDlgCtrl(GetDlgItem(plat::IDOK));
    }
  }
  GetEdit(kSearchEdit)->SetSel(0, -1);
}

// A click on the search button does the same as Enter in the edit; every other command goes to the
// base class.
plat::BOOL CUserAddrDlg::OnCommand(int id, plat::UINT code) {
  if (code == plat::BN_CLICKED && id == kSearchButton) {
    Search();
    return plat::kTrue;
  }
  return RawPickerDlg::OnCommand(id, code);
}

// The picker writes the chosen entries through result; the return value is DoModal's, so IDOK or
// IDCANCEL.
int RunUserPicker(const PickerInputs& inputs, std::string* result) {
  CUserAddrDlg dialog(inputs, result);
  return static_cast<int>(dialog.DoModal());
}

}  // namespace tivaddress
