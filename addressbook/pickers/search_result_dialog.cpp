/*
 * Builds dialog 201 and runs it over a list of search hits. The template lays out the caller's
 * note, a single-selection report list, and OK and Cancel buttons. The dialog fills the list when
 * it opens, treats a double click as OK, and leaves the chosen index in m_nSelected.
 */
#include "addressbook/pickers/search_result_dialog.h"

namespace addressbook {
namespace {

constexpr char kNameHeader[] = "用户名";    // string 101
constexpr char kPlaceHeader[] = "所属位置";  // string 102

}  // namespace

plat::DialogTemplate SearchResultTemplate(const std::string& note) {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = IDD_SEARCH_RESULT;
  t.caption = "地址本搜索结果";
  t.font = "宋体";
  t.point_size = 9;
  t.cx = 297;
  t.cy = 191;
  t.style =
      plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::DS_MODALFRAME | plat::DS_SETFONT;
  t.controls = {
      {plat::IDC_STATIC, ControlKind::Static, note, 7, 8, 255, 8, 0},
      {IDC_RESULT_LIST, ControlKind::ListView, "", 7, 23, 281, 140,
       plat::LVS_REPORT | plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS | plat::WS_TABSTOP |
           plat::WS_BORDER},
      {plat::IDOK, ControlKind::Button, "确定", 94, 170, 50, 16,
       plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
      {plat::IDCANCEL, ControlKind::Button, "取消", 154, 170, 50, 16,
       plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
  };
  return t;
}

CSearchResultDlg::CSearchResultDlg(const plat::ResourceModule& resources,
                                   std::vector<SearchRow> rows, plat::Window* parent)
    : plat::Dialog(resources, IDD_SEARCH_RESULT, parent), m_rows(std::move(rows)) {}

plat::BOOL CSearchResultDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  plat::ListViewControl* list = GetListView(IDC_RESULT_LIST);
  const std::string name(kNameHeader);
  const std::string place(kPlaceHeader);
  // Each column is four times the width of its header text, so it follows the dialog font rather
  // than fixed pixels.
  list->InsertColumn(0, name, 4 * list->GetStringWidth(name));
  list->InsertColumn(1, place, 4 * list->GetStringWidth(place));
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    // Rows are inserted at index i in the hits' order, so a list index is a hit index.
    const int row = list->InsertItem(static_cast<int>(i), m_rows[i].name);
    list->SetItemText(row, 1, m_rows[i].place);
    // Marks row 0, so OK pressed without a pick returns 0.
    list->SetItemState(0, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
  }
  return plat::kTrue;
}

plat::LRESULT CSearchResultDlg::OnNotify(const plat::Notification& notification) {
  // The double click ends the dialog through OnOK, which reads the row the click left selected.
  if (notification.id_from == IDC_RESULT_LIST && notification.code == plat::NM_DBLCLK) {
    OnOK();
    return 0;
  }
  return plat::Dialog::OnNotify(notification);
}

void CSearchResultDlg::OnOK() {
  // Searching from -1 gives the selected row's index, or -1 when none is selected.
  m_nSelected = GetListView(IDC_RESULT_LIST)->GetNextItem(-1, plat::LVNI_SELECTED);
  EndDialog(plat::IDOK);
}

void CSearchResultDlg::OnCancel() {
  m_nSelected = -1;
  EndDialog(plat::IDCANCEL);
}

}  // namespace addressbook
