// The installer dialog's program icon: set as its big and small icon when the dialog starts, the
// drag icon, and painted centred on the icon background while the window is minimised. The
// dialog is opened without running (its run starts only when its thread pumps), and its paints
// are read from its off-screen surface.
#include "installer/setup_dialog.h"

#include <gtest/gtest.h>

#include "platform/testing/dialog_test_support.h"
#include "platform/ui/window_paint.h"

namespace vexasetup {
namespace {

class SetupDialogTest : public plat::testing::FakeFrontEndTest {};

TEST_F(SetupDialogTest, TheProgramIconIsTheWindowsIconAndIsPaintedCentredWhenMinimised) {
  SetupDialog dialog(SetupMode::Install, SetupOptions{});
  ASSERT_TRUE(dialog.Create());
  const plat::LRESULT big = dialog.HandleMessage(plat::WM_GETICON, plat::ICON_BIG, 0);
  ASSERT_NE(big, 0);
  EXPECT_EQ(dialog.HandleMessage(plat::WM_GETICON, plat::ICON_SMALL, 0), big);
  EXPECT_EQ(dialog.HandleMessage(plat::WM_QUERYDRAGICON, 0, 0), big);
  plat::SIZE icon{0, 0};
  ASSERT_TRUE(plat::GetIconSize(reinterpret_cast<plat::HICON>(big), &icon));
  ASSERT_EQ(icon.cx, 32);
  ASSERT_EQ(icon.cy, 32);

  dialog.ShowWindow(plat::SW_MINIMIZE);
  plat::UpdateWindow(dialog.hwnd());
  auto surface = dialog.ClientSurface();
  ASSERT_NE(surface, nullptr);
  // 320 x 59 dialog units, rounded as MapDialogRect rounds (88.5 pixels high gives 89).
  ASSERT_EQ(surface->width(), 480);
  ASSERT_EQ(surface->height(), 89);
  const plat::COLORREF desktop = plat::GetSysColor(plat::COLOR_BACKGROUND);
  const plat::COLORREF program = surface->Pixel(240, 44);
  EXPECT_NE(program, desktop);
  // The icon covers (224, 29) to (255, 60): centred, the odd pixel to the right and below.
  struct Probe {
    int x;
    int y;
    bool on_icon;
  } probes[] = {{224, 29, true}, {255, 60, true}, {223, 29, false}, {224, 28, false},
                {256, 60, false}, {255, 61, false}, {0, 0, false}, {479, 88, false}};
  for (const Probe& p : probes) {
    EXPECT_EQ(surface->Pixel(p.x, p.y), p.on_icon ? program : desktop) << p.x << "," << p.y;
  }

  dialog.ShowWindow(plat::SW_RESTORE);
  plat::UpdateWindow(dialog.hwnd());
  EXPECT_EQ(surface->Pixel(240, 44), plat::GetSysColor(plat::COLOR_BTNFACE))
      << "restored, the dialog paints as every dialog";
  dialog.DestroyWindow();
}

}  // namespace
}  // namespace vexasetup
