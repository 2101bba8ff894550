// CDeptAddrDlg (dialog 209): choosing organisation units below a root unit; users are never
// shown. The page's search type and point switch shape the tree by the units' type codes.
#pragma once

#include <string>

#include "addressbook/common/addr_record.h"
#include "addressbook/common/connection_settings.h"
#include "addressbook/pickers/picker_frame.h"

namespace addressbook {

// How the tree is shaped: the page's "D", "D2" and anything else.
constexpr int kDeptSearchPlain = 0;
constexpr int kDeptSearchBranches = 1;
constexpr int kDeptSearchOther = 2;

class CDeptAddrDlg : public CPickerFrame<AddrRecord> {
 public:
  CDeptAddrDlg(const ConnectionSettings& settings, plat::Window* parent);

  std::string m_strList;  // preset list
  std::string m_strRelation;
  std::string m_strRootId = "0000000000";
  std::string m_strRootName = "QRN机构";
  int m_nSearchType = kDeptSearchOther;
  std::string m_strPoint;   // "1": only branch-level units
  std::string m_strResult;  // on OK

 protected:
  void CreateRightRoots() override;
  void ParseInitialList() override;
  void InsertLeftRoots() override;
  void LoadChildren(HTREEITEM item) override;
  AddResult AddSelected(HTREEITEM root) override;
  bool OnLeftDoubleClick(HTREEITEM item) override;
  void StoreResults() override;

 private:
  void FillLevel(const std::string& gpid, HTREEITEM parent);
  // Whether a unit of the answer stands in the tree, and whether it may be expanded.
  bool Shown(const AddrRecord& record) const;
  bool Expandable(const AddrRecord& record) const;
  bool IsDuplicate(HTREEITEM root, const std::string& gpid) const;
  void AddRecord(HTREEITEM root, const AddrRecord& record);
  bool PointOn() const { return m_strPoint == "1"; }

  const ConnectionSettings& m_settings;
  HTREEITEM m_hRoot = nullptr;
};

}  // namespace addressbook
