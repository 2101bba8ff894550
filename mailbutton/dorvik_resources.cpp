// Templates in dialog units, as the library's resource script lays them out.
#include "mailbutton/dorvik_resources.h"

namespace dorvik {
namespace {

using plat::ControlKind;
using plat::ControlTemplate;
using plat::DialogTemplate;

// Plain buttons are tab stops; OK is built separately with BS_DEFPUSHBUTTON so Enter presses it.
constexpr plat::DWORD kButton = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
constexpr plat::DWORD kGroupBox = 0x0007;  // BS_GROUPBOX
constexpr plat::DWORD kNoIntegralHeight = 0x0100;
constexpr plat::DWORD kDisableNoScroll = 0x1000;

// Fills the template's fields in declaration order; visibility keeps its default unless Hidden
// clears it.
ControlTemplate Control(int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                        plat::DWORD style) {
  return ControlTemplate{id, kind, text, x, y, cx, cy, style};
}

// Works on a copy taken by value, so it can wrap a Control call inline.
ControlTemplate Hidden(ControlTemplate control) {
  control.visible = false;
  return control;
}

// Sizes and positions are in dialog units, scaled by the 9-point font. The control ids must stay
// equal to the ones CEditAttachDlg addresses.
DialogTemplate EditAttachTemplate() {
  DialogTemplate dialog;
  dialog.id = kEditAttachDialogId;
  dialog.caption = "编辑附件：";
  dialog.font = "宋体";
  dialog.point_size = 9;
  dialog.cx = 293;
  dialog.cy = 201;
  dialog.style = plat::DS_MODALFRAME | plat::DS_SETFONT | plat::WS_POPUP | plat::WS_CAPTION |
                 plat::WS_SYSMENU;
  // In the list box, LBS_SORT only orders added strings; RefreshAttachList inserts at the end so
  // item k stays record k. LBS_NOTIFY sends the double-click that deletes, and LBS_EXTENDEDSEL
  // allows the several selections OnDelete reads.
  dialog.controls = {
      Control(kPendingCombo, ControlKind::ComboBox, "", 6, 6, 154, 61,
              plat::CBS_DROPDOWN | plat::CBS_AUTOHSCROLL | plat::WS_VSCROLL | plat::WS_TABSTOP),
      Control(kChooseButton, ControlKind::Button, "选择", 165, 6, 24, 14, kButton),
      Control(kRemoveButton, ControlKind::Button, "移除", 193, 6, 21, 14, kButton),
      Control(kAddButton, ControlKind::Button, "添加", 232, 6, 48, 14, kButton),
      Control(kNoteLabel, ControlKind::Static,
              "说明：请先“选择”附件，再按“添加”按钮。按Ctrl键可同时选多个附件。", 8, 27, 273, 8, 0),
      Control(plat::IDC_STATIC, ControlKind::Button, "已上传附件", 0, 46, 282, 88, kGroupBox),
      Control(kAttachListBox, ControlKind::ListBox, "", 7, 56, 209, 73,
              plat::LBS_SORT | plat::LBS_NOTIFY | plat::LBS_EXTENDEDSEL | kNoIntegralHeight |
                  kDisableNoScroll | plat::WS_VSCROLL | plat::WS_BORDER | plat::WS_TABSTOP),
      Control(kDeleteButton, ControlKind::Button, "删除", 232, 57, 48, 14, kButton),
      Hidden(Control(kCheckVirusButton, ControlKind::Button, "检查病毒", 232, 73, 48, 14, kButton)),
      Control(plat::IDC_STATIC, ControlKind::Static, "现在附件总容量为:", 7, 147, 68, 8, 0),
      Control(kTotalLabel, ControlKind::Static, "0 K", 80, 148, 59, 8, 0),
      Control(plat::IDC_STATIC, ControlKind::Static,
              "请注意：附件总容量不要超过22M，如果要删除附件，请点击“删除”按钮。", 8, 162, 272, 8,
              0),
      Control(plat::IDOK, ControlKind::Button, "确 定", 93, 177, 50, 14,
              plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP),
      Control(plat::IDCANCEL, ControlKind::Button, "取 消", 164, 177, 50, 14, kButton),
  };
  return dialog;
}

// No caption or system menu: the window only shows one line while a download runs.
DialogTemplate DownloadWaitTemplate() {
  DialogTemplate dialog;
  dialog.id = kDownloadWaitDialogId;
  dialog.font = "宋体";
  dialog.point_size = 10;
  dialog.cx = 109;
  dialog.cy = 30;
  dialog.style = plat::DS_MODALFRAME | plat::DS_SETFONT | plat::WS_POPUP;
  dialog.controls = {Control(plat::IDC_STATIC, ControlKind::Static, "正在下载文件，请稍候...", 11,
                             10, 91, 8, 0)};
  return dialog;
}

}  // namespace

const plat::ResourceModule& DorvikResources() {
  // Built on the first call; a function-local static is initialised once even across threads. The
  // module is never freed, so the returned reference stays valid through static destruction.
  static const plat::ResourceModule* const module = [] {
    auto* made = new plat::ResourceModule("Dorvik");
    made->AddDialog(EditAttachTemplate());
    made->AddDialog(DownloadWaitTemplate());
    return made;
  }();
  return *module;
}

}  // namespace dorvik
