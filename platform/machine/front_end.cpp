#include "platform/machine/front_end.h"

#include "platform/base/win_types.h"

namespace plat {

Status FrontEnd::OpenDialog(const DialogView& dialog) {
  return Status::Error(kErrorNotSupported, "this front-end answers no dialog (\"" +
                                               dialog.caption + "\")");
}

Result<UserAction> FrontEnd::NextAction(const DialogView& /*dialog*/) {
  return Status::Error(kErrorNotSupported, "this front-end acts in no dialog");
}

Result<std::string> FrontEnd::ChooseFile(const FileChoiceRequest& /*request*/) {
  return Status::Error(kErrorNotSupported, "this front-end chooses no file");
}

Status FrontEnd::Record(const FrontEndEvent& /*event*/) { return Status::Ok(); }

std::string MessageBoxStyleName(const MessageBoxRequest& request) {
  std::string style;
  switch (request.buttons) {
    case MessageBoxButtons::Ok: style = "MB_OK"; break;
    case MessageBoxButtons::OkCancel: style = "MB_OKCANCEL"; break;
    case MessageBoxButtons::YesNo: style = "MB_YESNO"; break;
    case MessageBoxButtons::YesNoCancel: style = "MB_YESNOCANCEL"; break;
    case MessageBoxButtons::RetryCancel: style = "MB_RETRYCANCEL"; break;
    case MessageBoxButtons::AbortRetryIgnore: style = "MB_ABORTRETRYIGNORE"; break;
  }
  switch (request.icon) {
    case MessageBoxIcon::None: break;
    case MessageBoxIcon::Information: style += "|MB_ICONINFORMATION"; break;
    case MessageBoxIcon::Warning: style += "|MB_ICONEXCLAMATION"; break;
    case MessageBoxIcon::Error: style += "|MB_ICONERROR"; break;
    case MessageBoxIcon::Question: style += "|MB_ICONQUESTION"; break;
  }
  if (request.default_button > 0) {
    style += "|MB_DEFBUTTON" + std::to_string(request.default_button + 1);
  }
  return style;
}

const char* MessageBoxResultName(int result) {
  switch (result) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case 3: return "IDABORT";
    case 4: return "IDRETRY";
    case 5: return "IDIGNORE";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return "0";
  }
}

int MessageBoxResultFromName(const std::string& name) {
  for (int result : {IDOK, IDCANCEL, 3, 4, 5, IDYES, IDNO}) {
    std::string full = MessageBoxResultName(result);
    if (name == full || "ID" + name == full) {
      return result;
    }
  }
  return 0;
}

}  // namespace plat
