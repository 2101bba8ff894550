// Helpers of the certificate wizards: sheet set-up, page-owned message boxes, the banner and the
// backup file's existence check.
#include "identity/dialogs/wizard_support.h"

#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/ui/message_box.h"

namespace vexa {

void SetUpWizard(plat::PropertySheet& sheet, std::initializer_list<plat::PropertyPage*> pages) {
  sheet.SetWizardMode();
  sheet.sheet_flags() &= ~plat::PSH_HASHELP;
  for (plat::PropertyPage* page : pages) {
    page->set_page_flags(page->page_flags() & ~plat::PSP_HASHELP);
    sheet.AddPage(page);
  }
}

int ShowPageMessage(plat::Window& page, const std::string& text, const char* caption,
                    plat::UINT type) {
  return plat::MessageBoxA(page.hwnd(), text.c_str(), caption, type);
}

// The bitmap is loaded into a memory DC and copied onto the sheet, as a resource bitmap is drawn.
void PaintBanner(plat::HDC dc, const plat::ResourceModule& resources, int bitmap_id) {
  const plat::BitmapResource* bitmap = resources.FindBitmap(bitmap_id);
  if (bitmap == nullptr) {
    return;
  }
  plat::HDC memory = plat::CreateCompatibleDC(dc);
  if (memory == nullptr) {
    return;
  }
  plat::HBITMAP picture = plat::CreateCompatibleBitmap(dc, bitmap->width, bitmap->height);
  plat::HBRUSH brush = plat::CreateSolidBrush(bitmap->colour);
  if (picture != nullptr && brush != nullptr) {
    plat::HGDIOBJ old = plat::SelectObject(memory, picture);
    const plat::RECT whole = {0, 0, bitmap->width, bitmap->height};
    plat::FillRect(memory, &whole, brush);
    plat::BitBlt(dc, 0, 0, bitmap->width, bitmap->height, memory, 0, 0, plat::SRCCOPY);
    if (old != nullptr) {
      plat::SelectObject(memory, old);
    }
  }
  if (brush != nullptr) {
    plat::DeleteObject(brush);
  }
  if (picture != nullptr) {
    plat::DeleteObject(picture);
  }
  plat::DeleteDC(memory);
}

bool FileOpensForReading(const std::string& windows_path) {
  plat::Machine& machine = plat::CurrentMachine();
  auto host_path = machine.ResolvePath(windows_path);
  if (!host_path.ok()) {
    return false;
  }
  auto info = machine.fs().Stat(*host_path);
  if (!info.ok() || info->kind == plat::EntryKind::Folder) {
    return false;
  }
  auto file = machine.fs().Open(*host_path, plat::OpenMode::Read);
  if (!file.ok()) {
    return false;
  }
  (void)(*file)->Close();
  return true;
}

}  // namespace vexa
