// CUserAddrDlg (dialog 207): choosing people from the organisation, the business groups and the
// personal address book, or by a search.
#pragma once

#include <string>
#include <unordered_map>

#include "addressbook/common/addr_record.h"
#include "addressbook/common/connection_settings.h"
#include "addressbook/pickers/picker_frame.h"

namespace addressbook {

class CUserAddrDlg : public CPickerFrame<AddrRecord> {
 public:
  CUserAddrDlg(const ConnectionSettings& settings, plat::Window* parent);

  std::string m_strList;  // preset list
  std::string m_strRelation = "F";
  std::string m_strRootId = "0000000000";
  std::string m_strRootName = "QRN机构";
  std::string m_strKey = "输入查询关键字";
  int m_nKeyType = 0;
  std::string m_strResult;  // on OK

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
  void OnEntryRemoved(HTREEITEM root, const AddrRecord* record) override;

 private:
  // A unit whose users are added in one go, with the path they all share, read from the tree
  // once.
  struct UnitPath {
    HTREEITEM item;
    std::string path;
  };

  void FillLevel(const std::string& query, HTREEITEM parent, int kind);
  // AddSelected; unit, when not null, gives the path of the unit's users.
  AddResult AddSelectedUser(HTREEITEM root, const UnitPath* unit);
  bool AddRecord(HTREEITEM root, const AddrRecord& record);
  // Counts an entry's duplicate key as chosen; false, counting nothing, when an entry with that
  // key was chosen already. One look into the index serves both the test and the count.
  bool CountChosen(std::string&& key);
  // Adds a copy of source, its key counted, under the root, with group_path for its GPNM.
  void InsertChosen(HTREEITEM root, const AddrRecord& source, std::string&& group_path);
  void SelectPersonalGroup(HTREEITEM root);
  void DoSearch();
  std::string Escape(const std::string& value) const;

  const ConnectionSettings& m_settings;
  HTREEITEM m_hPersonalRoot = nullptr;
  // The duplicate keys of the chosen entries, counted, so that adding a whole department does
  // not compare each new entry with every earlier one.
  std::unordered_map<std::string, int> m_chosen;
};

}  // namespace addressbook
