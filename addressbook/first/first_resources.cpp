#include "addressbook/first/first_resources.h"

#include "addressbook/common/addr_record.h"
#include "addressbook/pickers/picker_frame.h"
#include "addressbook/pickers/search_result_dialog.h"

namespace addressbook {
namespace {

using plat::ControlKind;
using plat::ControlTemplate;

constexpr plat::DWORD kTreeStyle = plat::TVS_HASBUTTONS | plat::TVS_HASLINES |
                                   plat::TVS_LINESATROOT | plat::TVS_SHOWSELALWAYS |
                                   plat::TVS_INFOTIP | plat::WS_BORDER | plat::WS_TABSTOP;
constexpr plat::DWORD kPickerStyle =
    plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::DS_MODALFRAME | plat::DS_SETFONT;

plat::DialogTemplate Picker(int id, const char* caption, int cx, int cy) {
  plat::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.font = "宋体";
  t.point_size = 9;
  t.cx = cx;
  t.cy = cy;
  t.style = kPickerStyle;
  return t;
}

// The add, remove and remove-all buttons, the right tree and OK and Cancel of the frame.
void AddFrameControls(plat::DialogTemplate* t, int left_tree_cy) {
  const plat::DWORD push = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
  t->controls.insert(t->controls.begin(),
                     ControlTemplate{IDC_LEFT_TREE, ControlKind::TreeView, "", 7, 6, 165,
                                     left_tree_cy, kTreeStyle});
  t->controls.push_back({IDC_ADD, ControlKind::Button, "选择->", 178, 54, 41, 13, push});
  t->controls.push_back({IDC_REMOVE, ControlKind::Button, " 删除", 178, 72, 41, 13, push});
  t->controls.push_back({IDC_REMOVE_ALL, ControlKind::Button, "全部删除", 178, 89, 41, 13, push});
  t->controls.push_back({IDC_RIGHT_TREE, ControlKind::TreeView, "", 226, 6, 173, 195, kTreeStyle});
  t->controls.push_back({plat::IDOK, ControlKind::Button, "确定", 290, 241, 50, 16,
                         plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP});
  t->controls.push_back({plat::IDCANCEL, ControlKind::Button, "取消", 348, 241, 50, 16, push});
}

plat::DialogTemplate UserPicker() {
  plat::DialogTemplate t = Picker(IDD_USER_PICKER, "Ossen地址本--MINI", 406, 263);
  const plat::DWORD radio = plat::BS_AUTORADIOBUTTON;
  t.controls = {
      {IDC_SEARCH_KEY, ControlKind::Edit, "", 16, 175, 110, 14,
       plat::ES_AUTOHSCROLL | plat::WS_BORDER | plat::WS_TABSTOP},
      {IDC_SEARCH, ControlKind::Button, "查询", 134, 175, 31, 14,
       plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
      {plat::IDC_STATIC, ControlKind::Button, "", 7, 162, 166, 47, plat::BS_GROUPBOX},
      {IDC_KEY_NAME, ControlKind::Button, "姓名或ID", 16, 195, 48, 10,
       radio | plat::WS_GROUP | plat::WS_TABSTOP},
      {IDC_KEY_MAIL, ControlKind::Button, "邮件地址", 66, 195, 48, 10, radio},
      {IDC_KEY_SAP, ControlKind::Button, "SAP员工号", 116, 195, 52, 10, radio},
  };
  AddFrameControls(&t, 155);
  t.controls.push_back({plat::IDC_STATIC, ControlKind::Static, "", 8, 210, 391, 1,
                        plat::SS_ETCHEDHORZ | plat::WS_GROUP});
  t.controls.push_back({plat::IDC_STATIC, ControlKind::Static,
                        "说明：可点击+号逐级展开节点找到收件用户,双击该用户可将其选中到右边的用户列表中。",
                        7, 220, 361, 8, 0});
  t.controls.push_back({plat::IDC_STATIC, ControlKind::Static,
                        "      使用“电子邮件”中的“通讯录”可以创建个人通讯录", 7, 235, 193, 8, 0});
  return t;
}

plat::DialogTemplate GroupPicker() {
  plat::DialogTemplate t = Picker(IDD_GROUP_PICKER, "Ossen地址本--Group", 406, 265);
  AddFrameControls(&t, 195);
  t.controls.push_back({plat::IDC_STATIC, ControlKind::Static,
                        "说明：可点击+号逐级展开节点找到群组,双击该群组可将其选中到右边的群组列表中。",
                        7, 220, 361, 8, 0});
  return t;
}

plat::DialogTemplate DeptPicker() {
  plat::DialogTemplate t = Picker(IDD_DEPT_PICKER, "Ossen地址本--DEPT", 407, 263);
  AddFrameControls(&t, 195);
  t.controls.push_back({plat::IDC_STATIC, ControlKind::Static,
                        "说明：可点击+号逐级展开节点找到部门,双击该部门可将其选中到右边的部门列表中。",
                        7, 220, 361, 8, 0});
  return t;
}

plat::DialogTemplate MailPicker() {
  plat::DialogTemplate t = Picker(IDD_MAIL_PICKER, "Ossen地址本--Mail", 406, 269);
  const plat::DWORD push = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
  const plat::DWORD radio = plat::BS_AUTORADIOBUTTON;
  t.controls = {
      {IDC_LEFT_TREE, ControlKind::TreeView, "", 7, 6, 165, 155, kTreeStyle},
      {IDC_SEARCH_KEY, ControlKind::Edit, "", 16, 175, 110, 14,
       plat::ES_AUTOHSCROLL | plat::WS_BORDER | plat::WS_TABSTOP},
      {IDC_SEARCH, ControlKind::Button, "查询", 134, 175, 31, 14, push},
      {plat::IDC_STATIC, ControlKind::Button, "", 7, 162, 166, 48, plat::BS_GROUPBOX},
      {IDC_TO, ControlKind::Button, "收件人", 16, 195, 40, 10,
       radio | plat::WS_GROUP | plat::WS_TABSTOP},
      {IDC_CC, ControlKind::Button, "抄送人", 66, 195, 40, 10, radio},
      {IDC_BCC, ControlKind::Button, "暗送人", 116, 195, 40, 10, radio},
      {IDC_ADD_TO, ControlKind::Button, "收件人->", 178, 62, 41, 13, push},
      {IDC_ADD_CC, ControlKind::Button, "抄送人->", 178, 80, 41, 13, push},
      {IDC_ADD_BCC, ControlKind::Button, "暗送人->", 178, 97, 41, 13, push},
      {IDC_REMOVE, ControlKind::Button, " 删除", 178, 118, 41, 13, push},
      {IDC_REMOVE_ALL, ControlKind::Button, "全部删除", 178, 135, 41, 13, push},
      {IDC_RIGHT_TREE, ControlKind::TreeView, "", 226, 6, 173, 204, kTreeStyle},
      {plat::IDOK, ControlKind::Button, "确定", 290, 246, 50, 16,
       plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
      {plat::IDCANCEL, ControlKind::Button, "取消", 348, 246, 50, 16, push},
      {plat::IDC_STATIC, ControlKind::Static, "", 8, 217, 391, 1,
       plat::SS_ETCHEDHORZ | plat::WS_GROUP},
      {plat::IDC_STATIC, ControlKind::Static,
       "说明：可点击+号逐级展开节点找到收件用户,双击该用户可将其选中到右边的用户列表中。", 7, 225,
       361, 8, 0},
      {plat::IDC_STATIC, ControlKind::Static, "      使用“电子邮件”中的“通讯录”可以创建个人通讯录",
       7, 240, 193, 8, 0},
  };
  return t;
}

plat::ResourceModule Build() {
  plat::ResourceModule module("VEXAAddress");
  module.AddDialog(UserPicker());
  module.AddDialog(GroupPicker());
  module.AddDialog(DeptPicker());
  module.AddDialog(MailPicker());
  module.AddDialog(SearchResultTemplate("系统找到与之匹配的名称[当前最多只显示200个]"));
  // Tree images (blank, two people, envelope, one person) and the OK and Cancel icons.
  module.AddIcon({204, 16, 16, plat::RGB(255, 255, 255)});
  module.AddIcon({206, 16, 16, plat::RGB(0, 128, 128)});
  module.AddIcon({202, 16, 16, plat::RGB(255, 200, 0)});
  module.AddIcon({203, 16, 16, plat::RGB(0, 0, 200)});
  module.AddIcon({IDI_OK_ICON, 32, 32, plat::RGB(0, 150, 0)});
  module.AddIcon({IDI_CANCEL_ICON, 32, 32, plat::RGB(200, 0, 0)});
  return module;
}

}  // namespace

const plat::ResourceModule& FirstResources() {
  static const plat::ResourceModule module = Build();
  return module;
}

}  // namespace addressbook
