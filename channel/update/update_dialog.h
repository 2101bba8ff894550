// CUpdateDlg: the small window that downloads and installs the update list from its first
// timer tick, with the gradient bar on its progress control and the file being fetched beside
// it. It has no buttons; Enter and Escape never reach it, and it ends only through its run. It
// stays above other windows and is dragged by any point of it, having no caption.
#pragma once

#include <memory>

#include "channel/gradient_progress_ctrl.h"
#include "channel/update/update_list.h"
#include "channel/update/update_run.h"
#include "platform/ui/dialog.h"

namespace vexaclient {

constexpr int IDD_UPDATE = 131;
constexpr int IDC_UPDATE_PROGRESS = 1005;
constexpr int IDC_UPDATE_STATUS = 1002;
constexpr plat::UINT_PTR kUpdateTimerId = 13000;

// The channel library's resources: the update dialog's template.
const plat::ResourceModule& ChannelResources();

class CUpdateDlg : public plat::Dialog {
 public:
  CUpdateDlg(CUpdateList& list, const UpdateSettings& settings);
  ~CUpdateDlg() override;

  plat::BOOL PreTranslateMessage(const plat::MSG& msg) override;

  const CGradientProgressCtrl& bar() const { return *m_bar; }

 protected:
  plat::BOOL OnInitDialog() override;
  // The window is shown: the staging folder is emptied and the timer started.
  void OnShowWindow(plat::BOOL show, plat::UINT status) override;
  // The first tick: the whole run.
  void OnTimer(plat::UINT_PTR id) override;
  // Dragging the captionless window by any point of it. The mouse is not captured, so a pointer
  // that outruns the window leaves the drag until it comes back over the window.
  void OnLButtonDown(plat::UINT flags, plat::POINT point) override;
  void OnMouseMove(plat::UINT flags, plat::POINT point) override;
  void OnLButtonUp(plat::UINT flags, plat::POINT point) override;

 private:
  CUpdateList& m_list;
  UpdateSettings m_settings;
  std::unique_ptr<CGradientProgressCtrl> m_bar;
  bool m_ran = false;
  bool m_dragging = false;
  plat::POINT m_drag_start{0, 0};  // client coordinates of the press
};

}  // namespace vexaclient
