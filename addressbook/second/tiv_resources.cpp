// The pickers' templates as the library's resource script lays them out (dialog units).
#include "addressbook/second/tiv_resources.h"

#include <utility>

#include "addressbook/pickers/picker_frame.h"
#include "addressbook/pickers/search_result_dialog.h"

namespace tivaddress {
namespace {

using plat::ControlKind;
using plat::ControlTemplate;
using plat::DialogTemplate;

// A modal popup with a caption and a system menu; DS_SETFONT makes the template's font and point
// size apply.
constexpr plat::DWORD kDialogStyle =
    plat::DS_MODALFRAME | plat::DS_SETFONT | plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU;
// Both trees use this style: expand buttons and lines, selection shown even without focus, and
// tooltips for items.
constexpr plat::DWORD kTreeStyle = plat::TVS_HASBUTTONS | plat::TVS_HASLINES |
                                   plat::TVS_LINESATROOT | plat::TVS_SHOWSELALWAYS |
                                   plat::TVS_INFOTIP | plat::WS_BORDER | plat::WS_TABSTOP;
constexpr plat::DWORD kButton = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
constexpr plat::DWORD kGroupBox = 0x0007;  // BS_GROUPBOX

// Coordinates and sizes are in dialog units; text is moved into the template.
ControlTemplate Control(int id, ControlKind kind, std::string text, int x, int y, int cx, int cy,
                        plat::DWORD style) {
  ControlTemplate control;
  control.id = id;
  control.kind = kind;
  control.text = std::move(text);
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  control.style = style;
  return control;
}

// Both pickers are 263 units tall and use a 9-point font; only the id, the caption and the width
// differ.
DialogTemplate Picker(int id, std::string caption, int cx) {
  DialogTemplate dialog;
  dialog.id = id;
  dialog.caption = std::move(caption);
  dialog.font = "宋体";
  dialog.point_size = 9;
  dialog.cx = cx;
  dialog.cy = 263;
  dialog.style = kDialogStyle;
  return dialog;
}

// The buttons and the right tree both pickers place alike.
void AddSelectionControls(DialogTemplate* dialog) {
  dialog->controls.push_back(
      Control(kAddButton, ControlKind::Button, "选择->", 178, 54, 41, 13, kButton));
  dialog->controls.push_back(
      Control(kRemoveButton, ControlKind::Button, " 删除", 178, 72, 41, 13, kButton));
  dialog->controls.push_back(
      Control(kRemoveAllButton, ControlKind::Button, "全部删除", 178, 89, 41, 13, kButton));
  dialog->controls.push_back(
      Control(kRightTree, ControlKind::TreeView, "", 226, 6, 173, 195, kTreeStyle));
  // OK is the default button, so Enter closes the dialog with IDOK.
  dialog->controls.push_back(Control(plat::IDOK, ControlKind::Button, "确定", 290, 241, 50, 16,
                                     plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP));
  dialog->controls.push_back(
      Control(plat::IDCANCEL, ControlKind::Button, "取消", 348, 241, 50, 16, kButton));
}

}  // namespace

DialogTemplate UserPickerTemplate() {
  DialogTemplate dialog = Picker(kUserPickerDialog, "Ossen地址本--NEW", 406);
  // The left tree is 155 units tall so that the search group box can sit beneath it at y 162,
  // ending at y 209 just above the etched line at y 210.
  dialog.controls.push_back(
      Control(kLeftTree, ControlKind::TreeView, "", 7, 6, 165, 155, kTreeStyle));
  dialog.controls.push_back(Control(kSearchEdit, ControlKind::Edit, "", 16, 175, 110, 14,
                                    plat::ES_AUTOHSCROLL | plat::ES_MULTILINE | plat::WS_BORDER |
                                        plat::WS_TABSTOP));
  dialog.controls.push_back(
      Control(kSearchButton, ControlKind::Button, "查询", 134, 175, 31, 14, kButton));
  AddSelectionControls(&dialog);
  dialog.controls.push_back(Control(plat::IDC_STATIC, ControlKind::Static, "", 8, 210, 391, 1,
                                    plat::SS_ETCHEDHORZ));
  dialog.controls.push_back(Control(
      plat::IDC_STATIC, ControlKind::Static,
      "说明：可点击+号逐级展开节点找到收件用户,双击该用户可将其选中到右边的用户列表中。", 7, 220,
      361, 8, 0));
  dialog.controls.push_back(
      Control(plat::IDC_STATIC, ControlKind::Button, "", 7, 162, 166, 47, kGroupBox));
  // WS_GROUP on the first radio starts the group, so the three auto radios (ids 206, 204, 205) act
  // as one choice of search type.
  dialog.controls.push_back(Control(kSearchTypeFirstRadio, ControlKind::Button, "姓名或ID", 16,
                                    195, 48, 10,
                                    plat::BS_AUTORADIOBUTTON | plat::WS_GROUP | plat::WS_TABSTOP));
  dialog.controls.push_back(Control(204, ControlKind::Button, "邮件地址", 66, 195, 48, 10,
                                    plat::BS_AUTORADIOBUTTON));
  dialog.controls.push_back(Control(205, ControlKind::Button, "SAP员工号", 116, 195, 52, 10,
                                    plat::BS_AUTORADIOBUTTON));
  return dialog;
}

DialogTemplate DeptPickerTemplate() {
  DialogTemplate dialog = Picker(kDeptPickerDialog, "Ossen地址本--DEPT", 407);
  // The department picker's tree is taller, at 165 units, because below it there is only the
  // locate box: a group box from y 172 to 202 holding the edit and its label.
  dialog.controls.push_back(
      Control(kLeftTree, ControlKind::TreeView, "", 7, 6, 165, 165, kTreeStyle));
  AddSelectionControls(&dialog);
  dialog.controls.push_back(Control(
      plat::IDC_STATIC, ControlKind::Static,
      "说明：可点击+号逐级展开节点找到部门,双击该部门可将其选中到右边的部门列表中。", 7, 220, 361,
      8, 0));
  dialog.controls.push_back(
      Control(plat::IDC_STATIC, ControlKind::Button, "", 7, 172, 166, 30, kGroupBox));
  dialog.controls.push_back(Control(kLocateEdit, ControlKind::Edit, "", 46, 183, 117, 12,
                                    plat::ES_AUTOHSCROLL | plat::WS_BORDER | plat::WS_TABSTOP));
  dialog.controls.push_back(
      Control(plat::IDC_STATIC, ControlKind::Static, "定位", 17, 185, 24, 10, 0));
  return dialog;
}

// Built on the first call and never freed, so the reference returned stays valid for the rest of
// the process.
const plat::ResourceModule& TivResources() {
  static const plat::ResourceModule* module = [] {
    auto* made = new plat::ResourceModule(kAppName);
    made->AddDialog(UserPickerTemplate());
    made->AddDialog(DeptPickerTemplate());
    // This library's list shows every hit, whatever its note says.
    made->AddDialog(addressbook::SearchResultTemplate("系统找到与之匹配的名称[当前最多只显示20个]"));
    // Tree images (blank, two people, envelope, one person) and the OK and Cancel icons.
    made->AddIcon({204, 16, 16, plat::RGB(255, 255, 255)});
    // Each icon is given by its id, size and a fill colour; the tree images are 16 by 16 and the
    // OK and Cancel icons 32 by 32.
    made->AddIcon({206, 16, 16, plat::RGB(0, 128, 128)});
    made->AddIcon({202, 16, 16, plat::RGB(255, 200, 0)});
    made->AddIcon({203, 16, 16, plat::RGB(0, 0, 200)});
    made->AddIcon({addressbook::IDI_OK_ICON, 32, 32, plat::RGB(0, 150, 0)});
    made->AddIcon({addressbook::IDI_CANCEL_ICON, 32, 32, plat::RGB(200, 0, 0)});
    return made;
  }();
  return *module;
}

}  // namespace tivaddress
