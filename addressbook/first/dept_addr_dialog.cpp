#include "addressbook/first/dept_addr_dialog.h"

#include "addressbook/common/data_provider.h"
#include "addressbook/common/url_escaper.h"
#include "addressbook/first/first_resources.h"
#include "addressbook/first/picker_list.h"

namespace addressbook {
namespace {

constexpr const char* kVirtual = "G_VIRTURL";  // a unit this picker makes up

// Characters 7 to 9 of a unit id; empty when the id is shorter.
std::string Tail(const std::string& gpid) { return gpid.size() >= 10 ? gpid.substr(7, 3) : ""; }
// Character 5 of a unit id, or 0 when it is too short to have one.
char Fifth(const std::string& gpid) { return gpid.size() > 5 ? gpid[5] : '\0'; }
// A branch's id with "000" (the directory's) or "***" (this picker's) as characters 7 to 9.
std::string WithTail(const std::string& gpid, const char* tail) {
  return gpid.substr(0, 7) + tail;
}
bool OneOf(const std::string& value, std::initializer_list<const char*> codes) {
  for (const char* code : codes) {
    if (value == code) {
      return true;
    }
  }
  return false;
}

}  // namespace

CDeptAddrDlg::CDeptAddrDlg(const ConnectionSettings& settings, plat::Window* parent)
    : CPickerFrame<AddrRecord>(FirstResources(), IDD_DEPT_PICKER, parent), m_settings(settings) {}

void CDeptAddrDlg::CreateRightRoots() { InsertRightRoot("已选择部门:"); }

void CDeptAddrDlg::ParseInitialList() {
  for (AddrRecord& record : ParsePickerList(m_strList)) {
    record.TEXT = record.GPNM + "/" + record.GPID;
    AddRecord(right_roots().front(), record);
  }
}

void CDeptAddrDlg::InsertLeftRoots() {
  m_hRoot = left()->InsertItem(m_strRootName, kImageUnit, kImageUnit);
  auto record = std::make_unique<AddrRecord>();
  record->kind = KIND_ORG;
  record->GPID = m_strRootId;
  record->GPNM = m_strRootName;
  record->TEXT = m_strRootName;
  const std::string tail = Tail(m_strRootId);
  if (tail == "***") {
    m_strRootId = WithTail(m_strRootId, "000");
    record->UNTP = "G";
  } else if (tail == "000" && Fifth(m_strRootId) >= 'A' && Fifth(m_strRootId) <= 'Z') {
    record->UNTP = kVirtual;
  }
  AttachLeft(m_hRoot, std::move(record));
  FillLevel(m_strRootId, m_hRoot);
}

bool CDeptAddrDlg::Shown(const AddrRecord& record) const {
  if (!PointOn()) {
    return true;
  }
  return OneOf(record.UNTP, {"G", "H", kVirtual, "D", "A"}) || Fifth(record.GPID) == '9';
}

bool CDeptAddrDlg::Expandable(const AddrRecord& record) const {
  if (record.LEAF == "1") {
    return false;
  }
  if (PointOn()) {
    return !OneOf(record.UNTP, {"H", kVirtual});
  }
  if (m_nSearchType == kDeptSearchOther) {
    return !OneOf(record.UNTP, {"B", "E", "G", "H"});
  }
  return true;
}

void CDeptAddrDlg::FillLevel(const std::string& gpid, HTREEITEM parent) {
  CDataProvider provider(m_settings);
  AddrRecordArray records;
  if (provider.Query(provider.RequestPath("GetSubGroupOfOrgGroup") + "&GPID=" +
                         CUrlEscaper().Escape(gpid) + "&relation=" +
                         CUrlEscaper().Escape(m_strRelation),
                     &records) == 0) {
    ShowNetworkError(parent);
    return;
  }
  const AddrRecord* parent_record = RecordOf(left(), parent);
  bool virtual_made = false;
  for (AddrRecord& record : records) {
    const int image = ImageForRecord(record);
    if (!record.USNM.empty()) {
      continue;
    }
    if (m_nSearchType == kDeptSearchOther && OneOf(record.UNTP, {"C", "F", "M", "N", "T"})) {
      continue;
    }
    if (m_nSearchType == kDeptSearchBranches && parent_record != nullptr) {
      if (parent_record->UNTP == "G") {
        if (!virtual_made) {
          // The branch's own offices gather under a made-up unit named after it.
          virtual_made = true;
          auto head = std::make_unique<AddrRecord>(*parent_record);
          head->GPID = WithTail(parent_record->GPID, "000");
          head->GPNM = parent_record->GPNM + "本部";
          head->TEXT = head->GPNM;
          head->UNTP = kVirtual;
          head->kind = KIND_ORG;
          HTREEITEM item = left()->InsertItem(head->TEXT, image, image, parent);
          AttachLeft(item, std::move(head));
          if (!PointOn()) {
            InsertPlaceholder(item);
          }
        }
        if (record.UNTP == "M") {
          continue;
        }
      } else if (parent_record->UNTP == kVirtual && record.UNTP != "M") {
        continue;
      }
    }
    auto copy = std::make_unique<AddrRecord>(record);
    copy->kind = KIND_ORG;
    if (m_nSearchType == kDeptSearchBranches && copy->UNTP == "G") {
      copy->GPID = WithTail(copy->GPID, "***");
      copy->TEXT = copy->GPNM + "/" + copy->GPID;
    }
    if (!Shown(*copy)) {
      continue;
    }
    HTREEITEM item = left()->InsertItem(record.TEXT, image, image, parent);
    const bool expandable = Expandable(*copy);
    AttachLeft(item, std::move(copy));
    if (expandable) {
      InsertPlaceholder(item);
    }
  }
}

void CDeptAddrDlg::LoadChildren(HTREEITEM item) {
  const AddrRecord* record = RecordOf(left(), item);
  if (record == nullptr || record->kind != KIND_ORG || record->LEAF == "1") {
    return;
  }
  // The root asks with its id as mapped at the start, whatever the search type, so expanding it
  // again after a failure repeats the first query.
  std::string gpid = item == m_hRoot ? m_strRootId : record->GPID;
  if (m_nSearchType == kDeptSearchBranches && Tail(gpid) == "***") {
    gpid = WithTail(gpid, "000");
  }
  FillLevel(gpid, item);
}

bool CDeptAddrDlg::IsDuplicate(HTREEITEM root, const std::string& gpid) const {
  for (HTREEITEM c = right()->GetChildItem(root); c != nullptr;
       c = right()->GetNextSiblingItem(c)) {
    const AddrRecord* chosen = RecordOf(right(), c);
    if (chosen != nullptr && chosen->GPID == gpid) {
      return true;
    }
  }
  return false;
}

void CDeptAddrDlg::AddRecord(HTREEITEM root, const AddrRecord& record) {
  if (IsDuplicate(root, record.GPID)) {
    return;
  }
  const int image = ImageForRecord(record);
  HTREEITEM added = right()->InsertItem(record.TEXT, image, image, root);
  AttachRight(added, std::make_unique<AddrRecord>(record));
  right()->Expand(root, plat::TVE_EXPAND);
}

AddResult CDeptAddrDlg::AddSelected(HTREEITEM root) {
  AddResult refusal = AddResult::Skipped;
  HTREEITEM item = SelectionToAdd(&refusal);
  if (item == nullptr) {
    return refusal;
  }
  const AddrRecord* record = RecordOf(left(), item);
  if (record == nullptr || !IsRealItem(left(), item) || IsDuplicate(root, record->GPID)) {
    return AddResult::Skipped;
  }
  AddrRecord copy = *record;
  copy.TEXT = copy.GPNM + "/" + copy.GPID;
  AddRecord(root, copy);
  return AddResult::Added;
}

bool CDeptAddrDlg::OnLeftDoubleClick(HTREEITEM item) {
  if (item == nullptr) {
    return false;
  }
  HTREEITEM root = right_roots().front();
  if (!left()->ItemHasChildren(item)) {
    AddSelected(root);
    return false;
  }
  const bool was_expanded = IsExpanded(left(), item);
  left()->Expand(item, plat::TVE_EXPAND);
  const AddrRecord* record = RecordOf(left(), item);
  if (record != nullptr && HasRealChild(left(), item)) {
    const std::string ask = "是(Y): 选择" + record->GPNM + "下的所有部门; " + "否(N): 选择" +
                            record->GPNM + "。";
    if (plat::MessageBoxA(hwnd(), ask.c_str(), "请选择",
                          plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) ==
        plat::IDYES) {
      AddChildren(item, root);
    } else {
      left()->SelectItem(item);
      AddSelected(root);
    }
  }
  return !was_expanded;
}

void CDeptAddrDlg::StoreResults() {
  m_strResult = BuildPickerList(*right(), right_roots().front());
}

}  // namespace addressbook
