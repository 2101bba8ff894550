/*
 * Turns a Win32 message box call into a request to a front-end and returns the front-end's answer.
 * MessageBoxA only picks the current machine's front-end; ShowMessageBox decodes type into
 * buttons, icon and default button.
 */
#include "platform/ui/message_box.h"

#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  return ShowMessageBox(CurrentMachine().front_end(), owner, text, caption, type);
}

int ShowMessageBox(FrontEnd& front_end, HWND /*owner*/, const char* text, const char* caption,
                   UINT type) {
  MessageBoxRequest request;
  // A null text shows as empty and a null caption as "Error".
  request.text = text != nullptr ? text : "";
  request.caption = caption != nullptr ? caption : "Error";
  // The low four bits choose the buttons; MB_OK and any value above MB_RETRYCANCEL give a single
  // OK button.
  switch (type & 0xF) {
    case MB_OKCANCEL: request.buttons = MessageBoxButtons::OkCancel; break;
    case MB_ABORTRETRYIGNORE: request.buttons = MessageBoxButtons::AbortRetryIgnore; break;
    case MB_YESNOCANCEL: request.buttons = MessageBoxButtons::YesNoCancel; break;
    case MB_YESNO: request.buttons = MessageBoxButtons::YesNo; break;
    case MB_RETRYCANCEL: request.buttons = MessageBoxButtons::RetryCancel; break;
    default: request.buttons = MessageBoxButtons::Ok; break;
  }
  switch (type & 0xF0) {
    case MB_ICONERROR: request.icon = MessageBoxIcon::Error; break;
    case MB_ICONQUESTION: request.icon = MessageBoxIcon::Question; break;
    case MB_ICONWARNING: request.icon = MessageBoxIcon::Warning; break;
    case MB_ICONINFORMATION: request.icon = MessageBoxIcon::Information; break;
    default: request.icon = MessageBoxIcon::None; break;
  }
  // The default button is zero-based: MB_DEFBUTTON2 (0x100) gives 1.
  request.default_button = static_cast<int>((type & 0xF00) >> 8);
  auto answer = front_end.ShowMessageBox(request);
  // A failed answer is printed to stderr and the call returns 0.
  if (!answer.ok()) {
    std::fprintf(stderr, "MessageBox: %s\n", answer.status().ToString().c_str());
    return 0;
  }
  return *answer;
}

}  // namespace plat
