// CSearchResultDlg (dialog 201): the hits of a search that found more than one entry, one row
// each (a name and where it belongs); the user picks one. Both generations show it, each with
// the two texts of its own entries and its own note above the list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"

namespace addressbook {

constexpr int IDD_SEARCH_RESULT = 201;
constexpr int IDC_RESULT_LIST = 1098;

// Template 201 with the note a library shows above the list ("...[当前最多只显示200个]").
plat::DialogTemplate SearchResultTemplate(const std::string& note);

// One row: the entry's name (column 0) and its place (column 1).
struct SearchRow {
  std::string name;
  std::string place;
};

class CSearchResultDlg : public plat::Dialog {
 public:
  // rows: one per hit, in the hits' order; the index of a row is the index of its hit.
  CSearchResultDlg(const plat::ResourceModule& resources, std::vector<SearchRow> rows,
                   plat::Window* parent);

  // After IDOK: the chosen row's index, or -1 when no row was selected. -1 after Cancel.
  int m_nSelected = -1;

 protected:
  plat::BOOL OnInitDialog() override;
  plat::LRESULT OnNotify(const plat::Notification& notification) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  std::vector<SearchRow> m_rows;
};

}  // namespace addressbook
