// CGroupAddrDlg (dialog 210): choosing business groups below a root group; members are not
// shown.
#pragma once

#include <string>

#include "addressbook/common/addr_record.h"
#include "addressbook/common/connection_settings.h"
#include "addressbook/pickers/picker_frame.h"

namespace addressbook {

// Group picker that takes preset groups in m_strList and, after OK, returns the right tree's
// chosen groups in m_strResult.
class CGroupAddrDlg : public CPickerFrame<AddrRecord> {
 public:
  CGroupAddrDlg(const ConnectionSettings& settings, plat::Window* parent);

  std::string m_strList;  // preset list
  // Sent URL-escaped as GPID to fetch the first level of the left tree.
  std::string m_strRootId = "1";
  std::string m_strRootName = "业务群组";
  // Stays empty when the dialog is cancelled, as the test's first run expects.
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
  void FillLevel(const std::string& query, HTREEITEM parent);
  bool IsDuplicate(HTREEITEM root, const std::string& gpid) const;

  // Held by reference, so the settings passed to the constructor must outlive the dialog.
  const ConnectionSettings& m_settings;
};

}  // namespace addressbook
