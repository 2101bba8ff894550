// The page templates and banner bitmaps of the certificate export and import wizards. Positions are
// in dialog units of the pages' font ("宋体" 9); each page's picture is the wide banner bitmap of
// its wizard, drawn across the top of the page.
#include "identity/dialogs/identity_resources.h"

#include <string>
#include <utility>
#include <vector>

#include "identity/dialogs/wizard_ids.h"

namespace vexa {
namespace {

constexpr plat::DWORD kPageStyle = plat::WS_CHILD | plat::WS_DISABLED | plat::WS_CAPTION |
                                   plat::DS_SETFONT;
constexpr plat::DWORD kEditStyle = plat::ES_LEFT | plat::ES_AUTOHSCROLL | plat::WS_BORDER |
                                   plat::WS_TABSTOP;
// Every page is 296 by 165 dialog units: room for the 427 by 67 pixel picture (285 by 45 units
// in this font) and the texts below it, and as wide as the sheet's 439-pixel banner.
constexpr int kPageWidth = 296;
constexpr int kPageHeight = 165;

plat::ControlTemplate Label(const std::string& text, int x, int y, int cx, int cy) {
  plat::ControlTemplate control;
  control.kind = plat::ControlKind::Static;
  control.text = text;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  return control;
}

plat::ControlTemplate Edit(int id, int x, int y, int cx, plat::DWORD extra_style = 0) {
  plat::ControlTemplate control;
  control.id = id;
  control.kind = plat::ControlKind::Edit;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = 14;
  control.style = kEditStyle | extra_style;
  return control;
}

plat::ControlTemplate Button(int id, const std::string& text, int x, int y, int cx) {
  plat::ControlTemplate control;
  control.id = id;
  control.kind = plat::ControlKind::Button;
  control.text = text;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = 14;
  control.style = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
  return control;
}

plat::ControlTemplate Picture(int bitmap_id) {
  plat::ControlTemplate control;
  control.kind = plat::ControlKind::Static;
  control.text = std::to_string(bitmap_id);
  control.x = 0;
  control.y = 0;
  control.cx = 285;
  control.cy = 45;
  control.style = plat::SS_BITMAP;
  return control;
}

plat::DialogTemplate Page(int id, std::vector<plat::ControlTemplate> controls) {
  plat::DialogTemplate page;
  page.id = id;
  page.font = "宋体";
  page.point_size = 9;
  page.cx = kPageWidth;
  page.cy = kPageHeight;
  page.style = kPageStyle;
  page.controls = std::move(controls);
  return page;
}

// The file page of the import wizard.
plat::DialogTemplate ImportFilePage() {
  return Page(kImportFilePage,
              {Label("输入包含Ossen证书的文件的路径和名称。", 10, 55, 270, 10),
               Label("路径和文件名(&P):", 10, 72, 100, 10),
               Edit(kPathEdit, 10, 85, 205),
               Button(kBrowseButton, "浏览(&R)...", 222, 85, 58),
               Picture(kImportPageBitmap),
               Label("Ossen证书是以附件的形式发往您在的NOTES电子邮箱中的，请先把该证书另存在您的计算机中。",
                     10, 112, 270, 30)});
}

// The identity page of the import wizard.
plat::DialogTemplate ImportIdentityPage() {
  return Page(kImportIdentityPage,
              {Label("您的姓名(&N):", 20, 55, 100, 10),
               Edit(kImportNameEdit, 125, 53, 140),
               Label("*证书保护密码(&P):", 20, 75, 100, 10),
               Edit(kImportBackupPasswordEdit, 125, 73, 140, plat::ES_PASSWORD),
               Label("请设定登录密码(&L):", 20, 95, 100, 10),
               Edit(kNewLoginPasswordEdit, 125, 93, 140, plat::ES_PASSWORD),
               Label("请再次输入登录密码(&C):", 20, 115, 100, 10),
               Edit(kNewLoginConfirmEdit, 125, 113, 140, plat::ES_PASSWORD),
               Picture(kImportPageBitmap),
               Label("*第一次导入证书时的默认保护密码是您在填写申请时设置的密码", 20, 140, 250, 20)});
}

// The result page of the import wizard: the restored certificate, read only.
plat::DialogTemplate ImportResultPage() {
  static const char* const kLabels[kSummaryFieldCount] = {
      "证书所有者:", "国家:", "省自治区:", "地址:", "机构:", "部门:", "电子邮件:", "证书有效日期:"};
  std::vector<plat::ControlTemplate> controls = {Picture(kImportPageBitmap),
                                                 Label("证书导入成功！", 10, 48, 150, 10)};
  for (int i = 0; i < kSummaryFieldCount; ++i) {
    const int y = 60 + i * 13;
    controls.push_back(Label(kLabels[i], 20, y + 2, 70, 10));
    controls.push_back(Edit(kFirstSummaryEdit + i, 95, y, 180, plat::ES_READONLY));
  }
  return Page(kImportResultPage, std::move(controls));
}

// The file page of the export wizard.
plat::DialogTemplate ExportFilePage() {
  return Page(kExportFilePage,
              {Label("请输入保存Ossen证书的文件的路径和名称。", 10, 55, 270, 10),
               Label("路径和文件名(&P):", 10, 72, 100, 10),
               Edit(kPathEdit, 10, 85, 205),
               Button(kBrowseButton, "浏览(&R)...", 222, 85, 58),
               Picture(kExportPageBitmap)});
}

// The identity page of the export wizard.
plat::DialogTemplate ExportIdentityPage() {
  return Page(kExportIdentityPage,
              {Label("请输入您的姓名(&P):", 20, 60, 100, 10),
               Edit(kExportNameEdit, 125, 58, 140),
               Label("请输入登录密码(&C):", 20, 82, 100, 10),
               Edit(kExportPasswordEdit, 125, 80, 140, plat::ES_PASSWORD),
               Picture(kExportPageBitmap),
               Label("    该书以文件的形式保存在您的计算机中，为了保证证书不被盗用，证书将使用登录密码进行保护，"
                     "下次导入证书时系统将验证该密码。",
                     20, 108, 250, 40)});
}

// The result page of the export wizard: the path the backup was written to, read only.
plat::DialogTemplate ExportResultPage() {
  return Page(kExportResultPage,
              {Label("您的证书已保存为", 10, 60, 150, 10),
               Edit(kPathEdit, 10, 75, 270, plat::ES_READONLY),
               Label("请妥善保存该证书。", 10, 100, 150, 10),
               Picture(kExportPageBitmap)});
}

plat::BitmapResource Bitmap(int id, int width, int height, plat::DWORD colour) {
  plat::BitmapResource bitmap;
  bitmap.id = id;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.colour = colour;
  return bitmap;
}

}  // namespace

void AddWizardResources(plat::ResourceModule& module) {
  module.AddDialog(ImportFilePage());
  module.AddDialog(ImportIdentityPage());
  module.AddDialog(ImportResultPage());
  module.AddDialog(ExportFilePage());
  module.AddDialog(ExportIdentityPage());
  module.AddDialog(ExportResultPage());
  module.AddBitmap(Bitmap(kImportSheetBitmap, 439, 78, 0x00A05020));
  module.AddBitmap(Bitmap(kImportPageBitmap, 427, 67, 0x00C08040));
  module.AddBitmap(Bitmap(kExportSheetBitmap, 439, 78, 0x00205080));
  module.AddBitmap(Bitmap(kExportPageBitmap, 427, 67, 0x004080C0));
}

}  // namespace vexa
