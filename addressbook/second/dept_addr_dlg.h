// CDeptAddrDlg of TivAddress: the department picker. The left tree shows the departments below
// one organisation, which is itself an entry that can be chosen; typing in the locate field
// highlights the first loaded node whose text holds the typed text; the right tree collects
// departments, each at most once by ORGID.
#pragma once

#include <string>

#include "addressbook/second/raw_picker_dlg.h"

namespace tivaddress {

class CDeptAddrDlg : public RawPickerDlg {
 public:
  // The root's GPID; the control never sets another.
  static constexpr char kRootGroupId[] = "0000000000";

  CDeptAddrDlg(const PickerInputs& inputs, std::string* result);

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  void ParseInitialList() override;
  void InsertLeftRoots() override;
  void LoadChildren(HTREEITEM node) override;
  bool OnLeftDoubleClick(HTREEITEM node) override;
  bool Accepts(HTREEITEM node, const CRawItem& item) const override;

 private:
  void Locate();

  std::string m_locate_text;
};

// The root entry's raw string: its GPID, ORGID, GPNM (the name up to its first "/", the whole
// name when it has none or begins with one), NAME and TEXT.
std::string DeptRootRaw(const std::string& group_id, const std::string& org,
                        const std::string& name);

}  // namespace tivaddress
