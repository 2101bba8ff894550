// Message boxes of the emulated machine: MessageBoxA puts the request to the current machine's
// front-end, ShowMessageBox to the front-end it is given.
#pragma once

#include "platform/base/win_types.h"

namespace plat {

class FrontEnd;
using HWND = void*;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;

// Shows text and caption (GBK) with the buttons, icon and default button of type. Returns the
// button chosen, or 0 when the front-end could not answer (the reason goes to the front-end's
// transcript and to stderr).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// The same box put to a given front-end: how the layer's own dialogs and checks ask.
int ShowMessageBox(FrontEnd& front_end, HWND owner, const char* text, const char* caption,
                   UINT type);

}  // namespace plat
