// What the certificate export and import wizards share: setting up the sheet, the message boxes
// their pages own, the banner the sheets paint, and the existence check of a backup file.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/property_sheet.h"

namespace vexa {

// Puts the sheet in wizard mode without help buttons, clears the help flag of every page and adds
// the pages in display order.
void SetUpWizard(plat::PropertySheet& sheet, std::initializer_list<plat::PropertyPage*> pages);

// A message box owned by the page (text and caption GBK, type MB_*); the button chosen.
int ShowPageMessage(plat::Window& page, const std::string& text, const char* caption,
                    plat::UINT type);

// Draws the bitmap resource bitmap_id of resources at the top left (0, 0) of dc, at its own size.
// Nothing is drawn when the module holds no such bitmap or the drawing objects cannot be made.
void PaintBanner(plat::HDC dc, const plat::ResourceModule& resources, int bitmap_id);

// True when windows_path names a file of the machine that can be opened for reading (a folder
// cannot, as on Windows). Wildcards are not expanded.
bool FileOpensForReading(const std::string& windows_path);

}  // namespace vexa
