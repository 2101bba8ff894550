// The installer's application object: the questions before the dialog.
#include "installer/setup_app.h"

#include "installer/setup_dialog.h"
#include "platform/ui/message_box.h"

namespace vexasetup {

SetupOutcome RunSetup(const std::string& command_line, const SetupOptions& options) {
  // An empty command line means install; any text at all, including "UNINSTALL", means uninstall.
  const bool install = command_line.empty();
  if (install) {
    plat::MessageBoxA(nullptr, "注意：在安装Ossen前端组件时，必须关闭已经打开Ossen的IE浏览器！",
                      "提醒", plat::MB_OK);
  }
  const char* question =
      install ? "你确定需要安装Ossen前端组件吗？" : "你确定需要卸载Ossen前端组件吗？";
  // Any answer other than Yes, including a closed box, returns Declined before the dialog exists,
  // so nothing is touched.
  if (plat::MessageBoxA(nullptr, question, "提问", plat::MB_YESNO) != plat::IDYES) {
    return SetupOutcome::Declined;
  }
  SetupDialog dialog(install ? SetupMode::Install : SetupMode::Uninstall, options);
  // Run ends the dialog with IDOK only on success; Fail ends it with IDCANCEL, and any other
  // result also counts as Failed.
  return dialog.DoModal() == plat::IDOK ? SetupOutcome::Done : SetupOutcome::Failed;
}

}  // namespace vexasetup
