/*
 * Mail addressing picker with three right roots, To, Cc and Bcc, filled from presets, from the
 * left tree or from a search. The left tree has three sources: the organisation, the business
 * groups and the personal address book. Each is loaded a level at a time by FillLevel, which
 * stamps the records with a kind; LoadChildren later uses that kind to choose the next query.
 * Entries are keyed by mail address within each root, because tree picks and search hits both go
 * through AddRecord, which drops an address already in that root. SelectPersonalGroup adds every
 * member of a personal group that has an address and reports those without one.
 */
#include "addressbook/first/mail_addr_dialog.h"

#include <atomic>

#include "addressbook/common/data_provider.h"
#include "addressbook/common/url_escaper.h"
#include "addressbook/first/first_resources.h"
#include "addressbook/first/person_search.h"
#include "addressbook/first/picker_list.h"
#include "platform/text/gbk.h"

namespace addressbook {
namespace {

// Style of both refusal messages in SelectPersonalGroup.
constexpr plat::UINT kRefusedStyle = plat::MB_OK | plat::MB_ICONWARNING;

// Group mail entries are numbered across every mail picker the library opens, as the page's
// mail system expects distinct ids for them.
std::string NextGroupMailId() {
  // Shared by every dialog in the process and never reset; the first id handed out is "1".
  static std::atomic<long> serial{0};
  return std::to_string(++serial);
}

}  // namespace

CMailAddrDlg::CMailAddrDlg(const ConnectionSettings& settings, plat::Window* parent)
    : CPickerFrame<AddrRecord>(FirstResources(), IDD_MAIL_PICKER, parent), m_settings(settings) {}

void CMailAddrDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_SEARCH_KEY, m_strKey);
  // IDC_TO is the first radio of its group, so To, Cc and Bcc read as 0, 1 and 2, the index
  // DoSearch uses to choose a right root.
  plat::DDX_Radio(dx, IDC_TO, m_nKeyType);
}

void CMailAddrDlg::CreateRightRoots() {
  // The roots' order is the index order used by ParseInitialList, StoreResults, OnAddButton and
  // DoSearch: 0 To, 1 Cc, 2 Bcc.
  InsertRightRoot("收件人:");
  InsertRightRoot("抄送:");
  InsertRightRoot("暗送人:");
}

void CMailAddrDlg::ParseInitialList() {
  // Listed in the order of the right roots, so list i fills root i.
  const std::string* lists[] = {&m_strTo, &m_strCc, &m_strBcc};
  for (std::size_t i = 0; i < 3; ++i) {
    for (const AddrRecord& record : ParseMailList(*lists[i])) {
      AddRecord(right_roots()[i], record);
    }
  }
}

void CMailAddrDlg::InsertLeftRoots() {
  CDataProvider provider(m_settings);
  HTREEITEM org = left()->InsertItem("QRN机构", kImageUnit, kImageUnit);
  FillLevel(provider.RequestPath("GetSubGroupOfOrgGroup") + "&GPID=0000000000", org, KIND_ORG);
  HTREEITEM business = left()->InsertItem("业务群组", kImageUnit, kImageUnit);
  FillLevel(provider.RequestPath("BusinessGroup_ListChilds") + "&GPID=1", business,
            KIND_BUSINESS);
  // Kept so that double clicks and SelectPersonalGroup can tell personal groups (children of this
  // root) from their members (grandchildren).
  m_hPersonalRoot = left()->InsertItem("个人通讯录", kImageUnit, kImageUnit);
  FillLevel(provider.RequestPath("GetPsnGroupOfCurrentUser"), m_hPersonalRoot, KIND_PERSONAL);
}

void CMailAddrDlg::FillLevel(const std::string& query, HTREEITEM parent, int kind) {
  AddrRecordArray records;
  if (CDataProvider(m_settings).Query(query, &records) == 0) {
    ShowNetworkError(parent);
    return;
  }
  const AddrRecord* group = RecordOf(left(), parent);
  // A group with a mail address gets a mailbox entry, but only when its level holds at least one
  // record.
  if (group != nullptr && !group->EMAD.empty() && !records.empty()) {
    // Appended after the placeholder that made the group expandable: once that goes, the
    // group's own mailbox is the first child.
    auto mailbox = std::make_unique<AddrRecord>();
    mailbox->TEXT = group->TEXT + "(群组邮件)";
    mailbox->USNM = mailbox->TEXT;
    mailbox->USID = NextGroupMailId();
    mailbox->EMAD = group->EMAD;
    mailbox->icon = "1";
    mailbox->kind = kind;
    HTREEITEM item =
        left()->InsertItem(mailbox->TEXT, kImageGroupMail, kImageGroupMail, parent);
    AttachLeft(item, std::move(mailbox));
  }
  for (AddrRecord& record : records) {
    record.kind = kind;
    const int image = ImageForRecord(record);
    HTREEITEM item = left()->InsertItem(record.TEXT, image, image, parent);
    // Units have no USNM. They get a placeholder so they can be expanded; people do not.
    const bool unit = record.USNM.empty();
    AttachLeft(item, std::make_unique<AddrRecord>(std::move(record)));
    if (unit) {
      InsertPlaceholder(item);
    }
  }
}

void CMailAddrDlg::LoadChildren(HTREEITEM item) {
  const AddrRecord* record = RecordOf(left(), item);
  if (record == nullptr) {
    return;
  }
  CDataProvider provider(m_settings);
  const std::string gpid = CUrlEscaper().Escape(record->GPID);
  switch (record->kind) {
    case KIND_ORG:
      // An organisation group marked LEAF "1" holds users; any other holds sub-groups.
      FillLevel(provider.RequestPath(record->LEAF == "1" ? "GetUserOfOrgGroup"
                                                         : "GetSubGroupOfOrgGroup") +
                    "&GPID=" + gpid,
                item, KIND_ORG);
      break;
    case KIND_BUSINESS:
      FillLevel(provider.RequestPath("BusinessGroup_ListChilds") + "&GPID=" + gpid, item,
                KIND_BUSINESS);
      break;
    case KIND_PERSONAL:
      FillLevel(provider.RequestPath("GetUserOfPsnGroup") + "&GPID=" + gpid, item,
                KIND_PERSONAL);
      break;
    // Items of any other kind load nothing.
    default:
      break;
  }
}

bool CMailAddrDlg::IsDuplicate(HTREEITEM root, const std::string& emad) const {
  // Compares mail addresses within one root only, so one address may be in To and Cc at once.
  for (HTREEITEM c = right()->GetChildItem(root); c != nullptr;
       c = right()->GetNextSiblingItem(c)) {
    const AddrRecord* chosen = RecordOf(right(), c);
    if (chosen != nullptr && chosen->EMAD == emad) {
      return true;
    }
  }
  return false;
}

void CMailAddrDlg::AddRecord(HTREEITEM root, const AddrRecord& record) {
  if (IsDuplicate(root, record.EMAD)) {
    return;
  }
  const int image = ImageForRecord(record);
  HTREEITEM added =
      right()->InsertItem(record.TEXT + " " + record.GPNM, image, image, root);
  AttachRight(added, std::make_unique<AddrRecord>(record));
  right()->Expand(root, plat::TVE_EXPAND);
}

AddResult CMailAddrDlg::AddSelected(HTREEITEM root) {
  HTREEITEM item = left()->GetSelectedItem();  // no limit in this picker
  const AddrRecord* record = RecordOf(left(), item);
  // Groups, placeholders, entries without an address and addresses already in root are refused
  // silently. The duplicate check runs here, before AddRecord's own check, so that a skipped entry
  // returns Skipped rather than Added.
  if (record == nullptr || left()->ItemHasChildren(item) || !IsRealItem(left(), item) ||
      record->EMAD.empty() || IsDuplicate(root, record->EMAD)) {
    return AddResult::Skipped;
  }
  AddrRecord copy = *record;
  // GPNM is replaced by the path of the item's ancestors.
  copy.GPNM = AncestorPath(item);
  AddRecord(root, copy);
  return AddResult::Added;
}

void CMailAddrDlg::SelectPersonalGroup(HTREEITEM root) {
  HTREEITEM item = left()->GetSelectedItem();
  if (item == nullptr) {
    return;
  }
  HTREEITEM parent = left()->GetParentItem(item);
  // First case: the selection is a member of a personal group, that is, a real leaf whose
  // grandparent is the personal root.
  if (!left()->ItemHasChildren(item) && IsRealItem(left(), item) && parent != nullptr &&
      left()->GetParentItem(parent) == m_hPersonalRoot) {
    const AddrRecord* member = RecordOf(left(), item);
    if (member != nullptr && !member->EMAD.empty()) {
      AddSelected(root);
    } else {
      const std::string text =
          "用户: " + left()->GetItemText(item) + " 没有包含邮件地址, 无法选择! ";
      plat::MessageBoxA(hwnd(), text.c_str(), "选择出错", kRefusedStyle);
    }
    return;
  }
  // Second case: the selection is a personal group itself; any other selection is left to the
  // caller.
  if (parent != m_hPersonalRoot) {
    return;
  }
  const bool was_expanded = IsExpanded(left(), item);
  left()->Expand(item, plat::TVE_EXPAND);
  bool refused = false;
  for (HTREEITEM c = left()->GetChildItem(item); c != nullptr;
       c = left()->GetNextSiblingItem(c)) {
    if (!IsRealItem(left(), c)) {
      continue;
    }
    // AddSelected works on the tree's selection, so each member is selected in turn, and the group
    // is reselected after the loop.
    left()->SelectItem(c);
    const AddrRecord* member = RecordOf(left(), c);
    if (member == nullptr || member->EMAD.empty()) {
      refused = true;
    } else {
      AddSelected(root);
    }
  }
  left()->SelectItem(item);
  // One message covers the whole group, however many members were refused.
  if (refused) {
    plat::MessageBoxA(hwnd(), "您所选择的部分用户没有包含邮件地址, 无法选择! ", "选择出错",
                      kRefusedStyle);
  }
  if (was_expanded) {
    left()->Expand(item, plat::TVE_COLLAPSE);
  }
}

bool CMailAddrDlg::OnLeftDoubleClick(HTREEITEM item) {
  if (item == nullptr) {
    return false;
  }
  // The target is the right root that holds the right tree's selection, or To when nothing there
  // is selected. For example, picking an entry under Cc sends the next double click to Cc.
  HTREEITEM target = RightRootOf(right()->GetSelectedItem());
  if (target == nullptr) {
    target = right_roots().front();
  }
  if (left()->GetParentItem(item) == m_hPersonalRoot) {
    // A personal group is added as a whole, and returning true reports the double click as
    // handled.
    SelectPersonalGroup(target);
    return true;
  }
  if (!left()->ItemHasChildren(item)) {
    // For a personal member, SelectPersonalGroup adds it (or refuses it), and AddSelected then
    // skips it as a duplicate or as having no address. For any other leaf, SelectPersonalGroup
    // returns at once and AddSelected adds it.
    SelectPersonalGroup(target);
    AddSelected(target);
  }
  return false;
}

void CMailAddrDlg::StoreResults() {
  m_strToResult = BuildMailList(*right(), right_roots()[0]);
  m_strCcResult = BuildMailList(*right(), right_roots()[1]);
  m_strBccResult = BuildMailList(*right(), right_roots()[2]);
}

bool CMailAddrDlg::OnAddButton(int id) {
  if (id < IDC_ADD_TO || id > IDC_ADD_BCC) {
    return false;
  }
  // IDs 1103 to 1105 map to roots 0 to 2: IDC_ADD_CC, 1104, gives 1104 - 1103 = 1, the Cc root.
  HTREEITEM root = right_roots()[static_cast<std::size_t>(id - IDC_ADD_TO)];
  SelectPersonalGroup(root);
  AddSelected(root);
  return true;
}

plat::BOOL CMailAddrDlg::OnCommand(int id, plat::UINT code) {
  if (SelectsKeyOnFocus({this, &m_strKey}, id, code)) {
    return plat::kTrue;
  }
  if (AsksForSearch({this, &m_strKey}, id, code)) {
    DoSearch();
    return plat::kTrue;
  }
  return CPickerFrame<AddrRecord>::OnCommand(id, code);
}

plat::BOOL CMailAddrDlg::PreTranslateMessage(const plat::MSG& msg) {
  if (AsksForSearch({this, &m_strKey}, msg)) {
    DoSearch();
    return plat::kTrue;
  }
  return CPickerFrame<AddrRecord>::PreTranslateMessage(msg);
}

void CMailAddrDlg::DoSearch() {
  RunSearch(
      {this, &m_strKey}, m_settings,
      [this](std::string& key) {
        // The key is URL-escaped before it is appended to the search query.
        return CDataProvider(m_settings).RequestPath("SearchQRNUserByKey") + "&key=" +
               CUrlEscaper().Escape(key);
      },
      [this](const AddrRecord& hit) {
        // Any value outside 0 to 2 sends the hit to To.
        const int target = m_nKeyType >= 0 && m_nKeyType <= 2 ? m_nKeyType : 0;
        AddRecord(right_roots()[static_cast<std::size_t>(target)], hit);
      });
}

}  // namespace addressbook
