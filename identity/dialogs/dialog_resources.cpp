// The templates of the login dialog and the three small dialogs (explanation, password change,
// certificate information), with their banner pictures and icon as placeholders of their sizes.
#include "identity/dialogs/identity_resources.h"

#include <utility>

#include "identity/dialogs/dialog_ids.h"

namespace vexa {
namespace {

using plat::ControlKind;
using plat::ControlTemplate;
using plat::DialogTemplate;

// Every template shares this modal, captioned popup style; DS_SETFONT makes the font and point
// size that MakeDialog sets take effect.
constexpr plat::DWORD kDialogStyle =
    plat::DS_MODALFRAME | plat::DS_SETFONT | plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU;
constexpr plat::DWORD kEtchedFrame = 0x0012;  // SS_ETCHEDFRAME
// The edits scroll horizontally, so a text wider than the box can still be typed up to the byte
// limit; kPasswordEdit adds masking on top of that.
constexpr plat::DWORD kTextEdit = plat::ES_AUTOHSCROLL | plat::WS_BORDER | plat::WS_TABSTOP;
constexpr plat::DWORD kPasswordEdit = plat::ES_PASSWORD | kTextEdit;
constexpr plat::DWORD kButton = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
// The default push button is the one Enter presses; each template has exactly one.
constexpr plat::DWORD kDefaultButton = plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP;

// Fills one control record field by field; the text is moved in rather than copied.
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

// Labels carry IDC_STATIC and no style bits, so no dialog class can look them up by id.
ControlTemplate Label(std::string text, int x, int y, int cx, int cy) {
  return Control(plat::IDC_STATIC, ControlKind::Static, std::move(text), x, y, cx, cy, 0);
}

// Sizes are in dialog units, which scale with the 宋体 9-point font set here. The caller appends the
// controls afterwards.
DialogTemplate MakeDialog(int id, std::string caption, int cx, int cy) {
  DialogTemplate dialog;
  dialog.id = id;
  dialog.caption = std::move(caption);
  dialog.font = "宋体";
  dialog.point_size = 9;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.style = kDialogStyle;
  return dialog;
}

// The two SS_BITMAP statics take as their text the bitmap's resource id written as a number, which
// must match an id that AddDialogResources registers. The combo's height of 86 includes its
// drop-down list. The check box is created disabled, so a tick on it is refused.
DialogTemplate LoginTemplate() {
  DialogTemplate dialog = MakeDialog(kLoginDialogId, "用户登录 - Ossen办公自动化", 233, 191);
  dialog.controls = {
      Label("用户姓名(&N):", 20, 77, 49, 8),
      Control(kLoginNameCombo, ControlKind::ComboBox, "", 80, 75, 125, 86,
              plat::CBS_DROPDOWN | plat::CBS_SORT | plat::WS_VSCROLL | plat::WS_TABSTOP),
      Label("登录密码(&P):", 20, 93, 49, 8),
      Control(kLoginPasswordEdit, ControlKind::Edit, "", 80, 91, 125, 14, kPasswordEdit),
      Control(kLoginShowNameCheck, ControlKind::Button, "在列表中显示我的名字(&S)", 80, 112,
              108, 10, plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP | plat::WS_DISABLED),
      Control(plat::IDOK, ControlKind::Button, "确定", 80, 129, 50, 16, kDefaultButton),
      Control(plat::IDCANCEL, ControlKind::Button, "取消", 137, 129, 50, 16, kButton),
      Control(plat::IDC_STATIC, ControlKind::Static, "", 1, 168, 232, 1, plat::SS_ETCHEDHORZ),
      Control(plat::IDC_STATIC, ControlKind::Static, std::to_string(kLoginBannerBitmap), 0, 0, 233,
              51, plat::SS_BITMAP),
  };
  return dialog;
}

// The text static sits inside the etched frame: 7 units in from it, with its width of 146 equal to
// 160 less 14.
DialogTemplate ExplainTemplate() {
  DialogTemplate dialog = MakeDialog(kExplainDialogId, "说明", 174, 93);
  dialog.controls = {
      Control(plat::IDOK, ControlKind::Button, "确定", 62, 72, 50, 14, kDefaultButton),
      Control(plat::IDC_STATIC, ControlKind::Static, "", 7, 7, 160, 60, kEtchedFrame),
      Control(kExplainTextStatic, ControlKind::Static, "", 14, 13, 146, 48, 0),
  };
  return dialog;
}

// The dialog has no IDOK button, so OnOK is reached only through Enter or an IDOK command sent to
// it.
DialogTemplate ChangePasswordTemplate() {
  DialogTemplate dialog = MakeDialog(kChangePasswordDialogId, "更改登录密码", 228, 125);
  dialog.controls = {
      Control(plat::IDC_STATIC, ControlKind::Static, std::to_string(kChangePasswordIcon), 10, 8,
              21, 20, plat::SS_ICON),
      Label("请牢记您的新密码，丢失密码将不能登录Ossen系统。", 38, 10, 180, 18),
      Label("原密码(&D):", 10, 37, 82, 8),
      Control(kOldPasswordEdit, ControlKind::Edit, "", 96, 35, 120, 14, kPasswordEdit),
      Label("请输入新密码(&N):", 10, 57, 82, 8),
      Control(kNewPasswordEdit, ControlKind::Edit, "", 96, 55, 120, 14, kPasswordEdit),
      Label("请再次输入新密码(&C):", 10, 77, 82, 8),
      Control(kConfirmPasswordEdit, ControlKind::Edit, "", 96, 75, 120, 14, kPasswordEdit),
      // The change button is the default one, so Enter runs the same check as a click.
      Control(kChangePasswordButton, ControlKind::Button, "更改密码", 57, 100, 50, 16,
              kDefaultButton),
      Control(plat::IDCANCEL, ControlKind::Button, "取消", 121, 100, 50, 16, kButton),
  };
  return dialog;
}

DialogTemplate CertInfoTemplate() {
  // Entry i labels the edit with id kFirstCertSummaryEdit + i, so this order must match the order
  // of the edits.
  static const char* const kLabels[kCertInfoFieldCount] = {
      "证书所有者:", "国家:", "省自治区:", "地址:", "机构:", "部门:", "电子邮件:", "有效日期:"};
  DialogTemplate dialog = MakeDialog(kCertInfoDialogId, "证书信息", 270, 199);
  dialog.controls.push_back(
      Control(plat::IDOK, ControlKind::Button, "确定", 110, 180, 50, 14, kDefaultButton));
  for (int i = 0; i < kCertInfoFieldCount; ++i) {
    // Rows are 17 units apart: row 0 sits at 46 and row 7 at 165. Row 7's 14-unit edit ends at
    // 179, just above the OK button at 180. Each label is placed 2 units lower so that it centres
    // on its edit.
    const int y = 46 + 17 * i;
    dialog.controls.push_back(Label(kLabels[i], 15, y + 2, 52, 8));
    dialog.controls.push_back(Control(kFirstCertSummaryEdit + i, ControlKind::Edit, "", 70, y, 185,
                                      14, kTextEdit | plat::ES_READONLY));
  }
  dialog.controls.push_back(Control(plat::IDC_STATIC, ControlKind::Static,
                                    std::to_string(kCertInfoBannerBitmap), 0, 0, 270, 39,
                                    plat::SS_BITMAP));
  return dialog;
}

}  // namespace

// The four templates are added first, then the three pictures whose ids the SS_BITMAP and SS_ICON
// statics name.
void AddDialogResources(plat::ResourceModule& module) {
  module.AddDialog(LoginTemplate());
  module.AddDialog(ExplainTemplate());
  module.AddDialog(ChangePasswordTemplate());
  module.AddDialog(CertInfoTemplate());
  // 233 x 51 dialog units of 宋体 9 point are about 350 x 77 pixels.
  module.AddBitmap(plat::BitmapResource{kLoginBannerBitmap, 350, 77, 0x00C08040});
  // The certificate banner uses the same scale as the login banner: 270 x 39 units give about 406
  // x 59 pixels.
  module.AddBitmap(plat::BitmapResource{kCertInfoBannerBitmap, 406, 59, 0x00C08040});
  // 32 x 32 pixels for a 21 x 20 unit icon static.
  module.AddBitmap(plat::BitmapResource{kChangePasswordIcon, 32, 32, 0x0000C0C0});
}

}  // namespace vexa
