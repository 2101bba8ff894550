/*
 * Builds the update dialog's template in code and runs the update from it. Showing the window
 * prepares the staging folder and starts a 100 ms timer. The first tick runs the whole download
 * and install once, feeding the gradient bar through BarOfDialog and the status text through a
 * callback. A failed download shows a warning and closes the dialog, and a complete run ends it
 * with IDOK. The mouse handlers move the captionless window by the pointer's offset from where the
 * button was pressed.
 */
#include "channel/update/update_dialog.h"

#include "channel/update/update_log.h"
#include "platform/kernel/message_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"

namespace vexaclient {
namespace {

constexpr plat::UINT kTimerPeriodMs = 100;
constexpr plat::DWORD kThinBorder = plat::WS_BORDER;
constexpr plat::DWORD kSmoothBar = 0x01;  // PBS_SMOOTH

// Dialog units of the template's font to pixels: 宋体 9 pt has base units of 6 by 12 pixels.
int HorizontalPixels(int units) { return units * 6 / 4; }
// The bar's 153 by 14 units become 153*6/4 = 229 by 14*12/8 = 21 pixels, the size given to the
// gradient control.
int VerticalPixels(int units) { return units * 12 / 8; }

// The status text starts at x 179, to the right of the bar, which ends at 8 + 153 = 161.
plat::ResourceModule MakeResources() {
  plat::ResourceModule module("VEXAClient");
  plat::DialogTemplate dialog;
  dialog.id = IDD_UPDATE;
  dialog.font = "宋体";
  dialog.point_size = 9;
  dialog.cx = 296;
  dialog.cy = 21;
  dialog.style = plat::WS_POPUP | kThinBorder | plat::DS_SETFONT;
  plat::ControlTemplate bar;
  bar.id = IDC_UPDATE_PROGRESS;
  bar.kind = plat::ControlKind::Progress;
  bar.x = 8;
  bar.y = 3;
  bar.cx = 153;
  bar.cy = 14;
  bar.style = kSmoothBar | plat::WS_BORDER;
  plat::ControlTemplate status;
  status.id = IDC_UPDATE_STATUS;
  status.kind = plat::ControlKind::Static;
  status.text = "正在下载文件...";
  status.x = 179;
  status.y = 6;
  status.cx = 107;
  status.cy = 8;
  dialog.controls = {bar, status};
  module.AddDialog(dialog);
  return module;
}

// The helper moves the bar through this while data arrives.
class BarOfDialog : public ProgressBar {
 public:
  BarOfDialog(const CUpdateDlg& dialog, CGradientProgressCtrl& bar) : m_dialog(dialog), m_bar(bar) {}
  // Reports whether the dialog is created, so the helper can tell when the bar's window is gone.
  bool IsWindow() const override { return m_dialog.created(); }
  void SetPos(int position) override { m_bar.SetPos(position); }

 private:
  const CUpdateDlg& m_dialog;
  CGradientProgressCtrl& m_bar;
};

}  // namespace

const plat::ResourceModule& ChannelResources() {
  static const plat::ResourceModule module = MakeResources();
  return module;
}

CUpdateDlg::CUpdateDlg(CUpdateList& list, const UpdateSettings& settings)
    : plat::Dialog(ChannelResources(), IDD_UPDATE), m_list(list), m_settings(settings) {}

CUpdateDlg::~CUpdateDlg() = default;

plat::BOOL CUpdateDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  // The gradient control is made at the bar's pixel size and then takes over the template's
  // progress control.
  m_bar = std::make_unique<CGradientProgressCtrl>(HorizontalPixels(153), VerticalPixels(14));
  m_bar->SubclassControl(GetProgress(IDC_UPDATE_PROGRESS));
  m_bar->SetRange(0, 100);
  m_bar->ShowPercent(true);
  m_bar->SetStartColour(plat::RGB(0, 0, 255));
  m_bar->SetEndColour(plat::RGB(255, 0, 0));
  m_bar->SetBkColour(plat::RGB(0, 0, 0));
  m_bar->SetTextColour(plat::RGB(255, 255, 255));
  m_bar->SetCaption("正在下载更新文件，请稍候：");
  m_bar->SetPos(0);
  // NOMOVE and NOSIZE make this change only the z-order: the window stays where and as large as it
  // opened.
  plat::SetWindowPos(hwnd(), plat::HWND_TOPMOST, 0, 0, 0, 0, plat::SWP_NOMOVE | plat::SWP_NOSIZE);
  return plat::kTrue;
}

void CUpdateDlg::OnShowWindow(plat::BOOL show, plat::UINT /*status*/) {
  if (!show) {
    return;
  }
  // This run only prepares the staging folder; a failure is logged and the timer still starts, so
  // the run is attempted anyway.
  UpdateRun run(m_list, m_settings);
  plat::Status prepared = run.PrepareStagingFolder();
  if (!prepared.ok()) {
    WriteLog(prepared.ToString());
  }
  plat::SetTimer(hwnd(), kUpdateTimerId, kTimerPeriodMs, nullptr);
}

plat::BOOL CUpdateDlg::PreTranslateMessage(const plat::MSG& msg) {
  // Neither Enter nor Escape may end the run.
  if (msg.wParam == 13 || msg.wParam == 27) {
    return plat::kTrue;
  }
  return plat::Dialog::PreTranslateMessage(msg);
}

void CUpdateDlg::OnTimer(plat::UINT_PTR id) {
  // m_ran keeps the run to one, even if another tick arrives before KillTimer takes effect.
  if (id != kUpdateTimerId || m_ran) {
    return;
  }
  m_ran = true;
  plat::KillTimer(hwnd(), kUpdateTimerId);
  UpdateRun run(m_list, m_settings);
  BarOfDialog bar(*this, *m_bar);
  UpdateRunView view;
  view.set_status = [this](const std::string& text) { SetDlgItemText(IDC_UPDATE_STATUS, text); };
  view.bar = &bar;
  const UpdateRunResult result = run.Run(view);
  if (!result.downloaded) {
    plat::MessageBoxA(hwnd(), ("更新失败，无法下载" + result.failed_name + "文件！").c_str(),
                      "VEXAClient", plat::MB_OK | plat::MB_ICONWARNING);
    // Closing through WM_CLOSE ends the modal loop with IDCANCEL, not IDOK, which the update check
    // maps to reboot pending.
    plat::PostMessageA(hwnd(), plat::WM_CLOSE, 0, 0);
    return;
  }
  EndDialog(plat::IDOK);
}

void CUpdateDlg::OnLButtonDown(plat::UINT /*flags*/, plat::POINT point) {
  m_dragging = true;
  m_drag_start = point;
}

void CUpdateDlg::OnMouseMove(plat::UINT /*flags*/, plat::POINT point) {
  if (!m_dragging) {
    return;
  }
  plat::RECT rect;
  plat::GetWindowRect(hwnd(), &rect);
  // The offset from the press point, which is in client coordinates, moves the window by the same
  // amount. A press at (4, 4) and a move to (104, 54) shift it by 100, 50, leaving the pointer
  // over the same spot of the window.
  const int dx = point.x - m_drag_start.x;
  const int dy = point.y - m_drag_start.y;
  plat::MoveWindow(hwnd(), rect.left + dx, rect.top + dy, rect.right - rect.left,
                   rect.bottom - rect.top, plat::kTrue);
}

// Without this reset, any later move with no button down would keep dragging the window.
void CUpdateDlg::OnLButtonUp(plat::UINT /*flags*/, plat::POINT /*point*/) { m_dragging = false; }

}  // namespace vexaclient
