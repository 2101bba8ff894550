// CUserAddrDlg of TivAddress: the user picker. The left tree shows one organisation, loaded level
// by level from the directory page the call names; a search finds users by name, mail address
// or staff number; the right tree collects users, each at most once by user id.
#pragma once

#include <string>

#include "addressbook/second/raw_picker_dlg.h"

namespace tivaddress {

class CUserAddrDlg : public RawPickerDlg {
 public:
  CUserAddrDlg(const PickerInputs& inputs, std::string* result);

  plat::BOOL PreTranslateMessage(const plat::MSG& msg) override;

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  void ParseInitialList() override;
  void InsertLeftRoots() override;
  void LoadChildren(HTREEITEM node) override;
  bool OnLeftDoubleClick(HTREEITEM node) override;
  bool OnAddButton(int id) override;
  bool Accepts(HTREEITEM node, const CRawItem& item) const override;

 private:
  void Search();

  std::string m_search_text = "输入查询关键字";
  int m_search_type = 0;
};

}  // namespace tivaddress
