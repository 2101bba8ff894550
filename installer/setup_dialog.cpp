// The installer's dialog and its run.
#include "installer/setup_dialog.h"

#include "installer/own_folder.h"
#include "platform/kernel/library_loader.h"
#include "platform/ui/load_icon.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_paint.h"

namespace vexasetup {
namespace {

// Timer id checked again in OnTimer, so a tick of any other timer on this window never starts the
// run.
constexpr plat::UINT_PTR kRunTimer = 1;
// The run begins from a WM_TIMER about half a second after the first show, not inside OnShowWindow
// itself.
constexpr plat::UINT kRunDelayMs = 500;
// Limit for both folder paths: a source folder of 256 bytes or more fails instead of being passed
// to the steps.
constexpr std::size_t kPathBufferBytes = 256;

plat::ResourceModule MakeResources() {
  plat::ResourceModule module("VEXASetup");
  plat::DialogTemplate t;
  t.id = kSetupDialogId;
  t.caption = "VEXASetup";
  t.font = "宋体";
  t.point_size = 9;
  t.cx = 320;
  t.cy = 59;
  // No system menu, so no close box: the run cannot be cancelled once shown.
  t.style = plat::WS_POPUP | plat::WS_CAPTION | plat::DS_MODALFRAME | plat::DS_SETFONT;
  // The status text and the progress bar, placed in dialog units inside the 320 x 59 template.
  t.controls = {
      {kStatusId, plat::ControlKind::Static, "", 17, 14, 287, 8, 0},
      {kProgressId, plat::ControlKind::Progress, "", 15, 29, 290, 14, 0},
  };
  module.AddDialog(t);
  module.AddIcon(plat::IconResource{kProgramIconId, 32, 32, plat::RGB(0, 84, 166)});
  return module;
}

}  // namespace

const plat::ResourceModule& SetupResources() {
  // Built once on first use; the constructor takes both its dialog template and its icon from this
  // one module.
  static const plat::ResourceModule resources = MakeResources();
  return resources;
}

SetupDialog::SetupDialog(SetupMode mode, SetupOptions options)
    : plat::Dialog(SetupResources(), kSetupDialogId),
      m_mode(mode),
      m_options(std::move(options)),
      m_icon(plat::LoadIconResource(SetupResources(), kProgramIconId)) {}

plat::LRESULT SetupDialog::HandleMessage(plat::UINT message, plat::WPARAM wparam,
                                         plat::LPARAM lparam) {
  switch (message) {
    case plat::WM_PAINT:
      OnPaint();
      return 0;
    case plat::WM_QUERYDRAGICON:
      return reinterpret_cast<plat::LRESULT>(OnQueryDragIcon());
    default:
      return plat::Dialog::HandleMessage(message, wparam, lparam);
  }
}

plat::BOOL SetupDialog::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  // One handle serves as both the big and the small icon; m_icon keeps ownership for the dialog's
  // life.
  const auto icon = reinterpret_cast<plat::LPARAM>(m_icon.get());
  HandleMessage(plat::WM_SETICON, plat::ICON_BIG, icon);
  HandleMessage(plat::WM_SETICON, plat::ICON_SMALL, icon);
  // The bar runs from 0 to 100; each StepIt adds the step of 1 set when the dialog is first shown.
  if (plat::ProgressControl* progress = GetProgress(kProgressId)) {
    progress->SetRange32(0, 100);
  }
  return plat::kTrue;
}

void SetupDialog::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Text(dx, kStatusId, m_strStatus); }

void SetupDialog::OnShowWindow(plat::BOOL show, plat::UINT /*status*/) {
  // Only the first show starts the run: a later show or hide (around the message boxes of the
  // run) must not start it again.
  if (!show || m_timerStarted) {
    return;
  }
  m_timerStarted = true;
  // SetTimer returns 0 on failure, and then no tick arrives and the job never runs.
  m_nTimer = plat::SetTimer(hwnd(), kRunTimer, kRunDelayMs, nullptr);
  if (plat::ProgressControl* progress = GetProgress(kProgressId)) {
    progress->SetStep(1);
  }
}

void SetupDialog::OnTimer(plat::UINT_PTR id) {
  if (id != kRunTimer || m_nTimer == 0) {
    return;
  }
  // The timer is killed before Run, so it fires once; Run's message boxes pump messages, and a
  // tick already queued is dropped by the m_nTimer check above.
  plat::KillTimer(hwnd(), m_nTimer);
  m_nTimer = 0;
  Run();
}

void SetupDialog::OnPaint() {
  if (!IsIconic()) {
    plat::Dialog::HandleMessage(plat::WM_PAINT, 0, 0);
    return;
  }
  plat::PAINTSTRUCT paint;
  plat::HDC dc = plat::BeginPaint(hwnd(), &paint);
  HandleMessage(plat::WM_ICONERASEBKGND, reinterpret_cast<plat::WPARAM>(dc), 0);
  plat::SIZE icon{0, 0};
  if (plat::GetIconSize(m_icon.get(), &icon)) {
    const plat::RECT& client = paint.rcPaint;
    // Centred with the odd pixel to the right and below: for 480 x 89 and a 32-pixel icon, x =
    // (480 - 32 + 1) / 2 = 224 and y = (89 - 32 + 1) / 2 = 29.
    const int x = (client.right - client.left - icon.cx + 1) / 2;
    const int y = (client.bottom - client.top - icon.cy + 1) / 2;
    plat::DrawIcon(dc, x, y, m_icon.get());
  }
  plat::EndPaint(hwnd(), &paint);
}

void SetupDialog::Run() {
  std::string source;
  // A missing own folder or one too long for the buffer ends the run with an error box.
  if (!OwnProgramFolder(&source) || source.size() >= kPathBufferBytes) {
    Fail("取得当前路径出错");
    return;
  }
  char system_directory[kPathBufferBytes] = {};
  const plat::UINT length = plat::GetSystemDirectoryA(system_directory, sizeof(system_directory));
  // GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small,
  // so both end the run.
  if (length == 0 || length >= sizeof(system_directory)) {
    Fail("取得系统路径出错");
    return;
  }
  // The steps report through this dialog's ShowStatus and StepIt overrides; uninstall does not use
  // the source folder.
  InstallSteps steps(*this, m_options);
  std::string error;
  const bool done = m_mode == SetupMode::Install
                        ? steps.DoInstall(system_directory, source, &error)
                        : steps.DoUninstall(system_directory, &error);
  if (!done) {
    Fail(error);
    return;
  }
  if (plat::ProgressControl* progress = GetProgress(kProgressId)) {
    int low = 0;
    int high = 0;
    // The bar is filled to its upper end however many steps were counted.
    progress->GetRange(&low, &high);
    progress->SetPos(high);
  }
  const bool install = m_mode == SetupMode::Install;
  ShowStatus(install ? "安装完成..." : "卸载完成...");
  plat::MessageBoxA(nullptr, install ? "安装成功" : "卸载成功", "提示", plat::MB_OK);
  EndDialog(plat::IDOK);
}

void SetupDialog::Fail(const std::string& text) {
  plat::MessageBoxA(hwnd(), text.c_str(), "错误提示", plat::MB_OK | plat::MB_ICONERROR);
  // IDCANCEL makes RunSetup return Failed.
  EndDialog(plat::IDCANCEL);
}

void SetupDialog::ShowStatus(const std::string& text) {
  m_strStatus = text;
  // UpdateData(false) copies m_strStatus into the status control through DoDataExchange.
  UpdateData(plat::kFalse);
}

void SetupDialog::StepIt() {
  // Without the progress control this does nothing.
  if (plat::ProgressControl* progress = GetProgress(kProgressId)) {
    progress->StepIt();
  }
}

}  // namespace vexasetup
