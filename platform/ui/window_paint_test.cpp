// Tests of painting windows: when WM_PAINT comes (a new window, one minimised or restored), what
// the default painting leaves on a dialog's surface, the icons a window keeps, and the DC of a
// control, which measures but has no pixels.
#include "platform/ui/window_paint.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/dialog.h"

namespace plat {
namespace {

// kDialogId names the template the fixture registers; kEditId names its single control.
constexpr int kDialogId = 100;
constexpr int kEditId = 10;

// Counts its paints and says whether it was minimised at each, then paints as every dialog.
class PaintedDialog : public Dialog {
 public:
  explicit PaintedDialog(const ResourceModule& resources) : Dialog(resources, kDialogId) {}
  // Every message, WM_PAINT included, is still forwarded, so the default erase fills the surface
  // that the tests check.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_PAINT) {
      paints.push_back(IsIconic());
    }
    return Dialog::HandleMessage(message, wparam, lparam);
  }
  std::vector<bool> paints;
};

class WindowPaintTest : public ::testing::Test {
 protected:
  WindowPaintTest() {
    DialogTemplate t;
    t.id = kDialogId;
    t.cx = 40;  // 60 x 24 pixels
    t.cy = 16;
    // The edit at 2,2, sized 30 by 10 dialog units, is the control whose DC the second test
    // measures.
    t.controls = {{kEditId, ControlKind::Edit, "", 2, 2, 30, 10, 0}};
    m_resources.AddDialog(t);
  }

  // Declared first, so the machine is built before m_resources and destroyed after it.
  testing::TempMachine m_temp;
  ResourceModule m_resources{"test"};
};

TEST_F(WindowPaintTest, PaintComesOnceAfterEachChangeAndTheDefaultErasesInTheDialogColour) {
  PaintedDialog dialog(m_resources);
  auto surface = dialog.ClientSurface();
  // The surface already exists without Create and has the template's pixel size.
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->width(), 60);
  EXPECT_EQ(surface->height(), 24);

  // A new window waits for WM_PAINT. The first call sends it, and the second finds nothing
  // pending.
  EXPECT_EQ(UpdateWindow(dialog.hwnd()), kTrue);
  EXPECT_EQ(UpdateWindow(dialog.hwnd()), kTrue);
  EXPECT_EQ(dialog.paints, std::vector<bool>{false}) << "painted once, then nothing waits";
  // Opposite corners both carry the erase colour, which shows that the whole clip box was filled.
  EXPECT_EQ(surface->Pixel(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(surface->Pixel(59, 23), GetSysColor(COLOR_BTNFACE));

  dialog.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(dialog.IsIconic());
  // Minimising sets the window waiting, so this paint runs while IsIconic is true and gives the
  // second entry.
  UpdateWindow(dialog.hwnd());
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.IsIconic()) << "SW_SHOW keeps the window minimised";
  // No paint comes here: SW_SHOW on an already shown window does not set it waiting, so the vector
  // holds three entries, not four.
  UpdateWindow(dialog.hwnd());
  dialog.ShowWindow(SW_RESTORE);
  EXPECT_FALSE(dialog.IsIconic());
  UpdateWindow(dialog.hwnd());
  EXPECT_EQ(dialog.paints, (std::vector<bool>{false, true, false}));

  // This DC draws into the same surface, so the icon erase lands on the dialog's pixels; 30,12 is
  // the centre of the 60 by 24 surface.
  HDC dc = GetDC(dialog.hwnd());
  EXPECT_EQ(dialog.HandleMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(surface->Pixel(30, 12), GetSysColor(COLOR_BACKGROUND))
      << "a minimised window's icon stands on the desktop";
  EXPECT_EQ(ReleaseDC(dialog.hwnd(), dc), 1);
}

TEST_F(WindowPaintTest, IconsAreKeptPerSizeAndControlsMeasureButDrawNowhere) {
  PaintedDialog dialog(m_resources);
  // The icon handles are plain values that are stored and handed back unchanged.
  const LPARAM big = 0x1000;
  const LPARAM small = 0x2000;
  // No icon of either size exists yet, so each first set answers 0 as the one it replaces.
  EXPECT_EQ(dialog.HandleMessage(WM_SETICON, ICON_BIG, big), 0);
  EXPECT_EQ(dialog.HandleMessage(WM_SETICON, ICON_SMALL, small), 0);
  EXPECT_EQ(dialog.HandleMessage(WM_GETICON, ICON_BIG, 0), big);
  EXPECT_EQ(dialog.HandleMessage(WM_GETICON, ICON_SMALL, 0), small);
  EXPECT_EQ(dialog.HandleMessage(WM_SETICON, ICON_BIG, small), big) << "the replaced icon";
  // A size that is neither ICON_SMALL nor ICON_BIG answers 0.
  EXPECT_EQ(dialog.HandleMessage(WM_GETICON, 7, 0), 0);

  ASSERT_TRUE(dialog.Create());
  Window* edit = dialog.GetDlgItem(kEditId);
  ASSERT_NE(edit, nullptr);
  HDC dc = GetDC(edit->hwnd());
  ASSERT_NE(dc, nullptr);
  SIZE size{0, 0};
  // Five is the byte count passed. Measuring works even though the control's surface has no
  // pixels.
  EXPECT_EQ(GetTextExtentPoint32A(dc, "附件a", 5, &size), kTrue);
  EXPECT_EQ(size.cx, 30);
  ASSERT_NE(SurfaceOf(dc), nullptr);
  EXPECT_EQ(SurfaceOf(dc)->width(), 0) << "a control has no pixels of its own";
  EXPECT_EQ(ReleaseDC(edit->hwnd(), dc), 1);
  // After the first release the DC is no longer open, so releasing it again answers 0.
  EXPECT_EQ(ReleaseDC(edit->hwnd(), dc), 0);
  HWND gone = edit->hwnd();
  // Destroying the dialog also ends its edit, so the kept handle names no live window.
  dialog.DestroyWindow();
  EXPECT_EQ(GetDC(gone), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidWindowHandle));
}

}  // namespace
}  // namespace plat
