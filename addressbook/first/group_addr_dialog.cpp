/*
 * Lets the user pick business groups. The left tree shows the groups below m_strRootId, loaded one
 * level at a time from BusinessGroup_ListChilds. The right tree holds the chosen groups under a
 * single root. The overrides are the frame's hooks: CreateRightRoots and ParseInitialList build
 * the right side from m_strList, InsertLeftRoots and LoadChildren fill the left side, AddSelected
 * and OnLeftDoubleClick move groups across, and StoreResults writes the right root's children to
 * m_strResult. Groups are keyed by GPID, so each group appears at most once on the right.
 */
#include "addressbook/first/group_addr_dialog.h"

#include <vector>

#include "addressbook/common/data_provider.h"
#include "addressbook/common/url_escaper.h"
#include "addressbook/first/first_resources.h"
#include "addressbook/first/picker_list.h"

namespace addressbook {

CGroupAddrDlg::CGroupAddrDlg(const ConnectionSettings& settings, plat::Window* parent)
    : CPickerFrame<AddrRecord>(FirstResources(), IDD_GROUP_PICKER, parent),
      m_settings(settings) {}

// This is the only right root; every other method here reaches it as right_roots().front().
void CGroupAddrDlg::CreateRightRoots() { InsertRightRoot("已选择群组:"); }

void CGroupAddrDlg::ParseInitialList() {
  HTREEITEM root = right_roots().front();
  for (AddrRecord& record : ParsePickerList(m_strList)) {
    // Preset entries are relabelled as name/id, and an entry whose GPID is already listed is
    // dropped, so two presets with one GPID show once.
    record.TEXT = record.GPNM + "/" + record.GPID;
    if (IsDuplicate(root, record.GPID)) {
      continue;
    }
    const int image = ImageForRecord(record);
    HTREEITEM added = right()->InsertItem(record.TEXT, image, image, root);
    AttachRight(added, std::make_unique<AddrRecord>(record));
    right()->Expand(root, plat::TVE_EXPAND);
  }
}

void CGroupAddrDlg::InsertLeftRoots() {
  HTREEITEM root = left()->InsertItem(m_strRootName, kImageUnit, kImageUnit);
  // The first level is fetched here at once; deeper levels come from LoadChildren as groups are
  // expanded.
  FillLevel(CDataProvider(m_settings).RequestPath("BusinessGroup_ListChilds") + "&GPID=" +
                CUrlEscaper().Escape(m_strRootId),
            root);
}

void CGroupAddrDlg::FillLevel(const std::string& query, HTREEITEM parent) {
  AddrRecordArray records;
  // A result of 0 from Query is taken as a failed request: the error is shown under parent and the
  // level stays empty.
  if (CDataProvider(m_settings).Query(query, &records) == 0) {
    ShowNetworkError(parent);
    return;
  }
  for (AddrRecord& record : records) {
    if (!record.USNM.empty()) {
      continue;  // members are not shown
    }
    record.kind = KIND_BUSINESS;
    const int image = ImageForRecord(record);
    HTREEITEM item = left()->InsertItem(record.TEXT, image, image, parent);
    // This is read before the record is moved into the tree. Only a group not marked LEAF "1" gets
    // a placeholder child, which makes it expandable so its level can be loaded later.
    const bool leaf = record.LEAF == "1";
    AttachLeft(item, std::make_unique<AddrRecord>(std::move(record)));
    if (!leaf) {
      InsertPlaceholder(item);
    }
  }
}

void CGroupAddrDlg::LoadChildren(HTREEITEM item) {
  const AddrRecord* record = RecordOf(left(), item);
  // Every record that FillLevel attaches is KIND_BUSINESS, so this loads any real group; other
  // items are ignored.
  if (record != nullptr && record->kind == KIND_BUSINESS) {
    FillLevel(CDataProvider(m_settings).RequestPath("BusinessGroup_ListChilds") + "&GPID=" +
                  CUrlEscaper().Escape(record->GPID),
              item);
  }
}

bool CGroupAddrDlg::IsDuplicate(HTREEITEM root, const std::string& gpid) const {
  // Linear scan over the direct children of root, comparing GPID.
  for (HTREEITEM c = right()->GetChildItem(root); c != nullptr;
       c = right()->GetNextSiblingItem(c)) {
    const AddrRecord* chosen = RecordOf(right(), c);
    if (chosen != nullptr && chosen->GPID == gpid) {
      return true;
    }
  }
  return false;
}

AddResult CGroupAddrDlg::AddSelected(HTREEITEM root) {
  AddResult refusal = AddResult::Skipped;
  HTREEITEM item = SelectionToAdd(&refusal);
  if (item == nullptr) {
    // SelectionToAdd has set refusal to say why nothing could be added.
    return refusal;
  }
  const AddrRecord* record = RecordOf(left(), item);
  // Placeholders and groups already chosen are skipped without a message.
  if (record == nullptr || !IsRealItem(left(), item) || IsDuplicate(root, record->GPID)) {
    return AddResult::Skipped;
  }
  auto copy = std::make_unique<AddrRecord>(*record);
  const int image = ImageForRecord(*copy);
  copy->TEXT = copy->GPNM + "/" + copy->GPID;
  HTREEITEM added = right()->InsertItem(copy->TEXT, image, image, root);
  AttachRight(added, std::move(copy));
  right()->Expand(root, plat::TVE_EXPAND);
  return AddResult::Added;
}

bool CGroupAddrDlg::OnLeftDoubleClick(HTREEITEM item) {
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
  // The question is asked only when the expanded group has at least one real leaf child, and No is
  // the default button.
  if (HasRealLeafChild(left(), item) &&
      plat::MessageBoxA(hwnd(), "您确认要选择当前组下的所有群组吗? ", "请选择",
                        plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) ==
          plat::IDYES) {
    AddChildren(item, root);
  }
  // True only when this double click expanded a group that was collapsed.
  return !was_expanded;
}

void CGroupAddrDlg::StoreResults() {
  m_strResult = BuildPickerList(*right(), right_roots().front());
}

}  // namespace addressbook
