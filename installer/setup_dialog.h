// The installer's dialog (template 102): a status line and a progress bar. Its run starts from
// a one-shot timer set when the dialog is shown, does the whole install or uninstall in that one
// tick, reports the first error or the success in a message box and closes itself.
#pragma once

#include <string>

#include "installer/install_steps.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"

namespace vexasetup {

constexpr int kSetupDialogId = 102;
constexpr int kStatusId = 1001;
constexpr int kProgressId = 1000;
constexpr int kProgramIconId = 128;

// The resources of the installer: dialog template 102 and the program icon 128.
const plat::ResourceModule& SetupResources();

class SetupDialog : public plat::Dialog, private SetupProgress {
 public:
  SetupDialog(SetupMode mode, SetupOptions options);

  // WM_PAINT and WM_QUERYDRAGICON here, the rest as every dialog.
  plat::LRESULT HandleMessage(plat::UINT message, plat::WPARAM wparam,
                              plat::LPARAM lparam) override;

 protected:
  plat::BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnShowWindow(plat::BOOL show, plat::UINT status) override;
  void OnTimer(plat::UINT_PTR id) override;
  // Minimised, the program icon centred on the icon background; otherwise the default painting.
  void OnPaint();
  plat::HICON OnQueryDragIcon() const { return m_icon.get(); }

 private:
  void ShowStatus(const std::string& text) override;
  void StepIt() override;
  // The whole job: folders, the steps, the final message.
  void Run();
  void Fail(const std::string& text);

  SetupMode m_mode;
  SetupOptions m_options;
  plat::UniqueIcon m_icon;
  std::string m_strStatus;
  plat::UINT_PTR m_nTimer = 0;
  bool m_timerStarted = false;
};

}  // namespace vexasetup
