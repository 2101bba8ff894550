// CMailAddrDlg (dialog 212): addressing a mail. Three lists at once, To, Cc and Bcc, of people
// and group mailboxes from the organisation, the business groups and the personal address book,
// or found by a search; only entries with a mail address can be chosen from the tree.
#pragma once

#include <string>

#include "addressbook/common/addr_record.h"
#include "addressbook/common/connection_settings.h"
#include "addressbook/pickers/picker_frame.h"

namespace addressbook {

class CMailAddrDlg : public CPickerFrame<AddrRecord> {
 public:
  CMailAddrDlg(const ConnectionSettings& settings, plat::Window* parent);

  // Preset lists, and on OK the results, for To, Cc and Bcc.
  std::string m_strTo;
  std::string m_strCc;
  std::string m_strBcc;
  std::string m_strKey = "输入姓名或ID直接录入";
  int m_nKeyType = 0;  // where a search hit goes: 0 To, 1 Cc, 2 Bcc
  std::string m_strToResult;
  std::string m_strCcResult;
  std::string m_strBccResult;

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  void CreateRightRoots() override;
  void ParseInitialList() override;
  void InsertLeftRoots() override;
  void LoadChildren(HTREEITEM item) override;
  AddResult AddSelected(HTREEITEM root) override;
  bool OnLeftDoubleClick(HTREEITEM item) override;
  void StoreResults() override;
  bool OnAddButton(int id) override;
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  plat::BOOL PreTranslateMessage(const plat::MSG& msg) override;

 private:
  void FillLevel(const std::string& query, HTREEITEM parent, int kind);
  void AddRecord(HTREEITEM root, const AddrRecord& record);
  bool IsDuplicate(HTREEITEM root, const std::string& emad) const;
  void SelectPersonalGroup(HTREEITEM root);
  void DoSearch();

  const ConnectionSettings& m_settings;
  HTREEITEM m_hPersonalRoot = nullptr;
};

}  // namespace addressbook
