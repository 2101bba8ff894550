// GetSysColor over the machine's [colors] settings. The keys are the value names Windows keeps under
// HKCU\Control Panel\Colors ("ButtonFace=212 208 200"), so a scheme copied from a real machine
// reads the same way. Without a setting the classic scheme answers; its light 3D edge is a shade
// above the face, so every colour an owner-drawn button paints with can be told apart by pixel.
#include <cstdlib>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

struct SysColor {
  int index;
  const char* name;
  COLORREF classic;
};

constexpr SysColor kSysColors[] = {
    {COLOR_SCROLLBAR, "Scrollbar", RGB(212, 208, 200)},
    {COLOR_BACKGROUND, "Background", RGB(58, 110, 165)},
    {COLOR_ACTIVECAPTION, "ActiveTitle", RGB(10, 36, 106)},
    {COLOR_INACTIVECAPTION, "InactiveTitle", RGB(128, 128, 128)},
    {COLOR_MENU, "Menu", RGB(212, 208, 200)},
    {COLOR_WINDOW, "Window", RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, "WindowFrame", RGB(0, 0, 0)},
    {COLOR_MENUTEXT, "MenuText", RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, "WindowText", RGB(0, 0, 0)},
    {COLOR_CAPTIONTEXT, "TitleText", RGB(255, 255, 255)},
    {COLOR_ACTIVEBORDER, "ActiveBorder", RGB(212, 208, 200)},
    {COLOR_INACTIVEBORDER, "InactiveBorder", RGB(212, 208, 200)},
    {COLOR_APPWORKSPACE, "AppWorkspace", RGB(128, 128, 128)},
    {COLOR_HIGHLIGHT, "Hilight", RGB(10, 36, 106)},
    {COLOR_HIGHLIGHTTEXT, "HilightText", RGB(255, 255, 255)},
    {COLOR_BTNFACE, "ButtonFace", RGB(212, 208, 200)},
    {COLOR_BTNSHADOW, "ButtonShadow", RGB(128, 128, 128)},
    {COLOR_GRAYTEXT, "GrayText", RGB(128, 128, 128)},
    {COLOR_BTNTEXT, "ButtonText", RGB(0, 0, 0)},
    {COLOR_INACTIVECAPTIONTEXT, "InactiveTitleText", RGB(212, 208, 200)},
    {COLOR_BTNHIGHLIGHT, "ButtonHilight", RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, "ButtonDkShadow", RGB(64, 64, 64)},
    {COLOR_3DLIGHT, "ButtonLight", RGB(233, 231, 227)},
    {COLOR_INFOTEXT, "InfoText", RGB(0, 0, 0)},
    {COLOR_INFOBK, "InfoWindow", RGB(255, 255, 225)},
};

// "R G B", each 0 to 255; false for anything else.
bool ParseColour(const std::string& text, COLORREF* colour) {
  int parts[3];
  const char* p = text.c_str();
  for (int& part : parts) {
    while (*p == ' ' || *p == '\t') {
      ++p;
    }
    if (*p < '0' || *p > '9') {
      return false;
    }
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (value > 255 || end - p > 3) {
      return false;
    }
    part = static_cast<int>(value);
    p = end;
  }
  while (*p == ' ' || *p == '\t') {
    ++p;
  }
  if (*p != '\0') {
    return false;
  }
  *colour = RGB(static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]),
                static_cast<BYTE>(parts[2]));
  return true;
}

}  // namespace

DWORD GetSysColor(int index) {
  for (const SysColor& entry : kSysColors) {
    if (entry.index != index) {
      continue;
    }
    COLORREF colour = entry.classic;
    const std::string text = CurrentMachine().settings().Get("colors", entry.name);
    if (!text.empty() && !ParseColour(text, &colour)) {
      colour = entry.classic;  // a value Windows would not have written: the scheme's own
    }
    return colour;
  }
  return 0;
}

}  // namespace plat
