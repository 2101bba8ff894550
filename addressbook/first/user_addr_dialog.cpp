/*
 * Implements the user picker on top of CPickerFrame. The left tree holds the organisation, the
 * business groups and the personal address book, and each level is fetched from the directory when
 * it is first opened. The right tree holds one root of chosen users. Tree adds, preset entries and
 * search hits all pass through CountChosen and InsertChosen, and OnEntryRemoved undoes the count.
 * StoreResults turns that root into the result list.
 */
#include "addressbook/first/user_addr_dialog.h"

#include <vector>

#include "addressbook/common/data_provider.h"
#include "addressbook/common/url_escaper.h"
#include "addressbook/first/first_resources.h"
#include "addressbook/first/person_search.h"
#include "addressbook/first/picker_list.h"
#include "platform/text/gbk.h"

namespace addressbook {
namespace {

constexpr plat::UINT kAskStyle = plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2;

// The same person by user id; entries without one by their text.
std::string DuplicateKey(const AddrRecord& record) {
  // The prefixes keep a user id and a text that happen to be equal apart: USID "u1" gives "Uu1",
  // while a text "u1" gives "Tu1".
  return record.USID.empty() ? "T" + record.TEXT : "U" + record.USID;
}

}  // namespace

CUserAddrDlg::CUserAddrDlg(const ConnectionSettings& settings, plat::Window* parent)
    : CPickerFrame<AddrRecord>(FirstResources(), IDD_USER_PICKER, parent), m_settings(settings) {}

void CUserAddrDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_SEARCH_KEY, m_strKey);
  plat::DDX_Radio(dx, IDC_KEY_NAME, m_nKeyType);
}

std::string CUserAddrDlg::Escape(const std::string& value) const {
  return CUrlEscaper().Escape(value);
}

void CUserAddrDlg::CreateRightRoots() {
  m_chosen.clear();
  InsertRightRoot("已选择用户:");
}

bool CUserAddrDlg::CountChosen(std::string&& key) {
  // try_emplace inserts with a count of 1 only when the key is new. An existing key is left
  // untouched and false is returned.
  return m_chosen.try_emplace(std::move(key), 1).second;
}

void CUserAddrDlg::OnEntryRemoved(HTREEITEM, const AddrRecord* record) {
  // A count that reaches zero erases the key, so a removed person can be chosen again. A null
  // record or an unknown key changes nothing.
  auto it = record == nullptr ? m_chosen.end() : m_chosen.find(DuplicateKey(*record));
  if (it != m_chosen.end() && --it->second == 0) {
    m_chosen.erase(it);
  }
}

void CUserAddrDlg::InsertChosen(HTREEITEM root, const AddrRecord& source,
                                std::string&& group_path) {
  const int image = ImageForRecord(source);
  // The label is built from group_path before group_path is moved into the kept copy below.
  // Swapping these two lines would leave the label without its path.
  HTREEITEM added = right()->InsertItem(source.TEXT + " " + group_path, image, image, root);
  // Copied once, in its place among the kept records.
  AttachRight(added, source)->GPNM = std::move(group_path);
  right()->Expand(root, plat::TVE_EXPAND);
}

void CUserAddrDlg::ParseInitialList() {
  // Preset entries get the TEXT "name/id" and keep their list GPNM as the group path. AddRecord
  // drops duplicates within the preset.
  for (AddrRecord& record : ParsePickerList(m_strList)) {
    record.TEXT = record.USNM + "/" + record.USID;
    AddRecord(right_roots().front(), record);
  }
}

void CUserAddrDlg::InsertLeftRoots() {
  CDataProvider provider(m_settings);
  HTREEITEM org = left()->InsertItem(m_strRootName, kImageUnit, kImageUnit);
  FillLevel(provider.RequestPath("GetSubGroupOfOrgGroup") + "&GPID=" + Escape(m_strRootId) +
                "&relation=" + Escape(m_strRelation),
            org, KIND_ORG);
  HTREEITEM business = left()->InsertItem("业务群组", kImageUnit, kImageUnit);
  FillLevel(provider.RequestPath("BusinessGroup_ListChilds") + "&GPID=1", business,
            KIND_BUSINESS);
  // Remembered so that double clicks and the add button can recognise a personal group by its
  // parent.
  m_hPersonalRoot = left()->InsertItem("个人通讯录", kImageUnit, kImageUnit);
  FillLevel(provider.RequestPath("GetPsnGroupOfCurrentUser"), m_hPersonalRoot, KIND_PERSONAL);
}

void CUserAddrDlg::FillLevel(const std::string& query, HTREEITEM parent, int kind) {
  AddrRecordArray records;
  // A failed query shows the network error under the parent and adds no entries.
  if (CDataProvider(m_settings).Query(query, &records) == 0) {
    ShowNetworkError(parent);
    return;
  }
  const AddrRecord* parent_record = RecordOf(left(), parent);
  // The count is taken before records is moved into the kept store; kept then points at those
  // count records, in order.
  const std::size_t count = records.size();
  AddrRecord* kept = KeepLeftRecords(std::move(records));
  for (std::size_t i = 0; i < count; ++i) {
    AddrRecord& record = kept[i];
    // Users take their parent group's GPID and GPNM. Entries without a user name are groups and
    // get a placeholder child; users get none.
    if (!record.USNM.empty() && parent_record != nullptr) {
      record.GPID = parent_record->GPID;
      record.GPNM = parent_record->GPNM;
    }
    record.kind = kind;
    const int image = ImageForRecord(record);
    HTREEITEM item = left()->InsertItem(record.TEXT, image, image, parent);
    AttachLeft(item, &record);
    if (record.USNM.empty()) {
      InsertPlaceholder(item);
    }
  }
}

void CUserAddrDlg::LoadChildren(HTREEITEM item) {
  const AddrRecord* record = RecordOf(left(), item);
  if (record == nullptr) {
    return;
  }
  CDataProvider provider(m_settings);
  const std::string gpid = Escape(record->GPID);
  switch (record->kind) {
    case KIND_ORG:
      // An organisation unit that is not a leaf lists its sub-units, with the relation; a leaf
      // unit lists its users.
      if (record->LEAF != "1") {
        FillLevel(provider.RequestPath("GetSubGroupOfOrgGroup") + "&GPID=" + gpid +
                      "&relation=" + Escape(m_strRelation),
                  item, KIND_ORG);
      } else {
        FillLevel(provider.RequestPath("GetUserOfOrgGroup") + "&GPID=" + gpid, item, KIND_ORG);
      }
      break;
    case KIND_BUSINESS:
      FillLevel(provider.RequestPath("BusinessGroup_ListChilds") + "&GPID=" + gpid, item,
                KIND_BUSINESS);
      break;
    case KIND_PERSONAL:
      FillLevel(provider.RequestPath("GetUserOfPsnGroup") + "&GPID=" + gpid, item,
                KIND_PERSONAL);
      break;
    default:
      break;
  }
}

AddResult CUserAddrDlg::AddSelected(HTREEITEM root) { return AddSelectedUser(root, nullptr); }

AddResult CUserAddrDlg::AddSelectedUser(HTREEITEM root, const UnitPath* unit) {
  AddResult refusal = AddResult::Skipped;
  HTREEITEM item = SelectionToAdd(&refusal);
  if (item == nullptr) {
    return refusal;
  }
  const AddrRecord* record = RecordOf(left(), item);
  if (record == nullptr || left()->ItemHasChildren(item) || record->USNM.empty() ||
      !IsRealItem(left(), item)) {
    return AddResult::Skipped;
  }
  if (!CountChosen(DuplicateKey(*record))) {
    return AddResult::Skipped;
  }
  // A unit's users reuse the path read once for the unit; any other user gets its path from its
  // ancestors.
  InsertChosen(root, *record,
               unit != nullptr && left()->GetParentItem(item) == unit->item ? std::string(unit->path)
                                                                            : AncestorPath(item));
  return AddResult::Added;
}

bool CUserAddrDlg::AddRecord(HTREEITEM root, const AddrRecord& record) {
  if (!CountChosen(DuplicateKey(record))) {
    return false;
  }
  InsertChosen(root, record, std::string(record.GPNM));
  return true;
}

void CUserAddrDlg::SelectPersonalGroup(HTREEITEM root) {
  HTREEITEM group = left()->GetSelectedItem();
  if (group == nullptr || left()->GetParentItem(group) != m_hPersonalRoot) {
    return;
  }
  // The group is expanded first so that its users are loaded before AddChildren adds them.
  const bool was_expanded = IsExpanded(left(), group);
  left()->Expand(group, plat::TVE_EXPAND);
  AddChildren(group, root);
  if (was_expanded) {
    left()->Expand(group, plat::TVE_COLLAPSE);
  }
}

bool CUserAddrDlg::OnLeftDoubleClick(HTREEITEM item) {
  if (item == nullptr) {
    return false;
  }
  HTREEITEM root = right_roots().front();
  // A personal group adds all its users at once and a leaf adds itself. Any other group is
  // expanded, and after the confirmation its users are added.
  if (left()->GetParentItem(item) == m_hPersonalRoot) {
    SelectPersonalGroup(root);
    return true;
  }
  if (!left()->ItemHasChildren(item)) {
    AddSelected(root);
    return false;
  }
  const bool was_expanded = IsExpanded(left(), item);
  left()->Expand(item, plat::TVE_EXPAND);
  if (HasRealLeafChild(left(), item) &&
      plat::MessageBoxA(hwnd(), "您确认要选择当前组下的所有用户吗? ", "请选择", kAskStyle) ==
          plat::IDYES) {
    // The unit's path is read once here and shared by every user added below.
    const UnitPath unit{item, PathTo(item)};
    // Room for the whole unit at once: growing the index a step at a time would rehash every
    // key chosen so far at each step.
    std::size_t children = 0;
    for (HTREEITEM c = left()->GetChildItem(item); c != nullptr;
         c = left()->GetNextSiblingItem(c)) {
      ++children;
    }
    m_chosen.reserve(m_chosen.size() + children);
    for (HTREEITEM c = left()->GetChildItem(item); c != nullptr;
         c = left()->GetNextSiblingItem(c)) {
      if (!IsRealItem(left(), c) || left()->ItemHasChildren(c)) {
        continue;
      }
      // AddSelectedUser works on the selection, so each child is selected in turn. The limit stops
      // the loop early.
      left()->SelectItem(c);
      if (AddSelectedUser(root, &unit) == AddResult::LimitReached) {
        break;
      }
    }
    left()->SelectItem(item);
  }
  return !was_expanded;
}

void CUserAddrDlg::StoreResults() {
  m_strResult = BuildPickerList(*right(), right_roots().front());
}

bool CUserAddrDlg::OnAddButton(int id) {
  if (id != IDC_ADD) {
    return false;
  }
  // Adds a selected personal group's users, then the selected entry itself. Each call does nothing
  // for a selection it does not handle.
  SelectPersonalGroup(right_roots().front());
  AddSelected(right_roots().front());
  return true;
}

plat::BOOL CUserAddrDlg::OnCommand(int id, plat::UINT code) {
  if (SelectsKeyOnFocus({this, &m_strKey}, id, code)) {
    return plat::kTrue;
  }
  if (AsksForSearch({this, &m_strKey}, id, code)) {
    DoSearch();
    return plat::kTrue;
  }
  return CPickerFrame<AddrRecord>::OnCommand(id, code);
}

plat::BOOL CUserAddrDlg::PreTranslateMessage(const plat::MSG& msg) {
  // Enter in the key field starts a search and is consumed here instead of reaching the frame.
  if (AsksForSearch({this, &m_strKey}, msg)) {
    DoSearch();
    return plat::kTrue;
  }
  return CPickerFrame<AddrRecord>::PreTranslateMessage(msg);
}

void CUserAddrDlg::DoSearch() {
  RunSearch(
      {this, &m_strKey}, m_settings,
      [this](std::string& key) {
        // A mail address searches by its name before the "@".
        if (m_nKeyType == 1) {
          // Only a "@" past the first byte cuts the key, so "zhang@q" searches "zhang" while "@q"
          // stays whole.
          const std::size_t at = plat::GbkFind(key, "@");
          if (at != std::string::npos && at > 0) {
            key = key.substr(0, at);
          }
        }
        // m_nKeyType, the index of the radio buttons starting at IDC_KEY_NAME, goes to the server
        // as the search type.
        return CDataProvider(m_settings).RequestPath("SearchQRNUserByKey") + "&key=" +
               Escape(key) + "&type=" + std::to_string(m_nKeyType);
      },
      [this](const AddrRecord& hit) { AddRecord(right_roots().front(), hit); });
}

}  // namespace addressbook
