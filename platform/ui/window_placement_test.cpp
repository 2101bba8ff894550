// Window placement and the mouse: templates made into pixel rectangles, SetWindowPos and its
// flags, the Z order EnumWindows walks, the screen size setting, and a script's Drag delivered
// as Windows delivers it (to the window under the pointer, uncaptured, one pixel at a time).
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/ui/dialog.h"

namespace plat {
namespace {

using testing::FakeFrontEndTest;

constexpr int kPanel = 300;
constexpr int kLabel = 1001;
constexpr int kEdit = 1002;
constexpr int kDisabled = 1003;

// 150 by 60 pixels: a label (mouse-transparent) at the left, an edit at the right, a disabled
// button in the middle.
ResourceModule MakeModule() {
  ResourceModule module("placement_test");
  DialogTemplate t;
  t.id = kPanel;
  t.point_size = 9;
  t.cx = 100;
  t.cy = 40;
  t.style = WS_POPUP | WS_BORDER;
  t.controls = {
      {kLabel, ControlKind::Static, "标签", 0, 0, 40, 10, 0},
      {kEdit, ControlKind::Edit, "", 60, 0, 40, 12, WS_TABSTOP},
      {kDisabled, ControlKind::Button, "按钮", 40, 20, 20, 10, WS_DISABLED},
  };
  module.AddDialog(t);
  return module;
}

const ResourceModule& Module() {
  static const ResourceModule module = MakeModule();
  return module;
}

struct MouseMessage {
  UINT message;
  UINT flags;
  POINT point;
};

// Records the mouse messages that reach it; when following, it moves with its pointer while the
// button is down, as a captionless window dragged by its body does.
class PanelDialog : public Dialog {
 public:
  explicit PanelDialog(bool follow = false) : Dialog(Module(), kPanel), m_follow(follow) {}

  std::vector<MouseMessage> mouse;

 protected:
  void OnLButtonDown(UINT flags, POINT point) override {
    mouse.push_back({WM_LBUTTONDOWN, flags, point});
    m_press = point;
  }
  void OnMouseMove(UINT flags, POINT point) override {
    mouse.push_back({WM_MOUSEMOVE, flags, point});
    if (m_follow && (flags & MK_LBUTTON) != 0) {
      RECT rect;
      GetWindowRect(hwnd(), &rect);
      MoveWindow(hwnd(), rect.left + point.x - m_press.x, rect.top + point.y - m_press.y,
                 rect.right - rect.left, rect.bottom - rect.top, kTrue);
    }
  }
  void OnLButtonUp(UINT flags, POINT point) override {
    mouse.push_back({WM_LBUTTONUP, flags, point});
  }

 private:
  bool m_follow;
  POINT m_press{0, 0};
};

RECT RectOf(HWND hwnd) {
  RECT rect{-1, -1, -1, -1};
  EXPECT_TRUE(GetWindowRect(hwnd, &rect));
  return rect;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class PlacementTest : public FakeFrontEndTest {};

TEST_F(PlacementTest, TemplatesBecomePixelRectanglesAtTheOrigin) {
  // 宋体 9 point has base units of 6 by 12 pixels, 10 point 7 by 13; halves round up.
  struct Case {
    int point_size, cx, cy;
    LONG width, height;
  } cases[] = {
      {9, 296, 21, 444, 32},
      {10, 109, 30, 191, 49},
      {9, 3, 3, 5, 5},
  };
  for (const Case& c : cases) {
    ResourceModule module("sizes");
    DialogTemplate t;
    t.id = 1;
    t.point_size = c.point_size;
    t.cx = c.cx;
    t.cy = c.cy;
    module.AddDialog(t);
    Dialog dialog(module, 1);
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(Same(RectOf(dialog.hwnd()), RECT{0, 0, c.width, c.height}))
        << c.point_size << " pt, " << c.cx << " x " << c.cy;
    dialog.DestroyWindow();
  }

  // A control stands in its dialog's client area and moves with it.
  PanelDialog panel;
  ASSERT_TRUE(panel.Create());
  ASSERT_TRUE(MoveWindow(panel.hwnd(), 100, 50, 150, 60, kTrue));
  EXPECT_TRUE(Same(RectOf(panel.GetDlgItem(kEdit)->hwnd()), RECT{190, 50, 250, 68}));
  POINT point{5, 6};
  ASSERT_TRUE(ClientToScreen(panel.GetDlgItem(kEdit)->hwnd(), &point));
  EXPECT_EQ(point.x, 195);
  EXPECT_EQ(point.y, 56);
  ASSERT_TRUE(ScreenToClient(panel.hwnd(), &point));
  EXPECT_EQ(point.x, 95);
  EXPECT_EQ(point.y, 6);
  RECT client;
  ASSERT_TRUE(GetClientRect(panel.hwnd(), &client));
  EXPECT_TRUE(Same(client, RECT{0, 0, 150, 60}));
  panel.DestroyWindow();
}

TEST_F(PlacementTest, SetWindowPosHonoursItsFlags) {
  const RECT start{10, 20, 110, 70};
  struct Case {
    const char* name;
    HWND insert_after;
    UINT flags;
    RECT rect;
    bool topmost;
    bool visible;
  } cases[] = {
      {"topmost in place", HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE, start, true, true},
      {"moved and sized", HWND_TOP, 0, RECT{1, 2, 31, 42}, false, true},
      {"moved only", HWND_TOP, SWP_NOSIZE, RECT{1, 2, 101, 52}, false, true},
      {"sized only", HWND_TOP, SWP_NOMOVE, RECT{10, 20, 40, 60}, false, true},
      {"no Z order: not made topmost", HWND_TOPMOST, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE,
       start, false, true},
      {"hidden", HWND_TOP, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW, start, false, false},
  };
  for (const Case& c : cases) {
    PanelDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(MoveWindow(dialog.hwnd(), 10, 20, 100, 50, kTrue));
    ASSERT_TRUE(SetWindowPos(dialog.hwnd(), c.insert_after, 1, 2, 30, 40, c.flags)) << c.name;
    EXPECT_TRUE(Same(RectOf(dialog.hwnd()), c.rect)) << c.name;
    EXPECT_EQ((GetWindowLongA(dialog.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmost)
        << c.name;
    EXPECT_EQ(dialog.IsWindowVisible(), c.visible) << c.name;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(dialog.hwnd(), GWL_STYLE)), WS_POPUP | WS_BORDER)
        << c.name;
    if (c.topmost) {
      ASSERT_TRUE(SetWindowPos(dialog.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW));
      EXPECT_EQ(GetWindowLongA(dialog.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    }
    dialog.DestroyWindow();
  }
}

// The windows of mine that EnumWindows lists, in its order.
std::vector<HWND> TopLevelWindows(const std::vector<HWND>& mine) {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return kTrue;
      },
      reinterpret_cast<LPARAM>(&found));
  std::vector<HWND> listed;
  for (HWND hwnd : found) {
    if (std::find(mine.begin(), mine.end(), hwnd) != mine.end()) {
      listed.push_back(hwnd);
    }
  }
  return listed;
}

TEST_F(PlacementTest, EnumWindowsWalksTheZOrderWithTopmostWindowsFirst) {
  PanelDialog first;
  PanelDialog second;
  PanelDialog third;
  std::vector<HWND> mine;
  for (PanelDialog* dialog : {&first, &second, &third}) {
    ASSERT_TRUE(dialog->Create());
    mine.push_back(dialog->hwnd());
    for (Window* control : dialog->Controls()) {
      mine.push_back(control->hwnd());
    }
  }
  // Newest on top; raising one puts it above the others; a topmost one stays above them all.
  EXPECT_EQ(TopLevelWindows(mine), (std::vector<HWND>{third.hwnd(), second.hwnd(), first.hwnd()}));
  ASSERT_TRUE(SetWindowPos(first.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ASSERT_TRUE(SetWindowPos(second.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(TopLevelWindows(mine), (std::vector<HWND>{first.hwnd(), second.hwnd(), third.hwnd()}))
      << "controls are not top-level windows";
}

TEST_F(PlacementTest, AWindowThatIsGoneHasNoPlacement) {
  HWND gone;
  {
    PanelDialog dialog;
    gone = dialog.hwnd();
  }
  RECT rect;
  SetLastError(0);
  EXPECT_FALSE(GetWindowRect(gone, &rect));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetWindowPos(gone, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindowLongA(gone, GWL_EXSTYLE), 0);
}

TEST(ScreenSizeTest, ComesFromTheMachinesSettings) {
  struct Case {
    const char* settings;
    int width, height;
  } cases[] = {
      {"", 1024, 768},
      {"[screen]\nwidth=800\nheight=600\n", 800, 600},
      {"[screen]\nwidth=wide\nheight=0\n", 1024, 768},
      {"[screen]\nwidth=-1280\n", 1024, 768},
  };
  for (const Case& c : cases) {
    testing::TempMachine machine({}, c.settings);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width) << c.settings;
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height) << c.settings;
  }
}

class DragTest : public FakeFrontEndTest {
 protected:
  // Runs the dialog with the script; answers its result.
  INT_PTR Run(PanelDialog& dialog, const std::vector<std::string>& lines) {
    m_front_end.Script(lines);
    return dialog.DoModal();
  }
};

TEST_F(DragTest, AWindowThatFollowsItsPointerMovesByTheDistance) {
  PanelDialog dialog(true);
  Run(dialog, {"Drag 20 30 45 -12"});
  EXPECT_TRUE(Same(RectOf(dialog.hwnd()), RECT{45, -12, 195, 48}));
  ASSERT_EQ(dialog.mouse.size(), 47u) << "press, 45 one-pixel moves, release";
  EXPECT_EQ(dialog.mouse.front().message, WM_LBUTTONDOWN);
  EXPECT_EQ(dialog.mouse.front().flags, MK_LBUTTON);
  EXPECT_EQ(dialog.mouse.front().point.x, 20);
  EXPECT_EQ(dialog.mouse.front().point.y, 30);
  for (std::size_t i = 1; i + 1 < dialog.mouse.size(); ++i) {
    EXPECT_EQ(dialog.mouse[i].message, WM_MOUSEMOVE);
    EXPECT_EQ(dialog.mouse[i].flags, MK_LBUTTON);
  }
  // The window kept up, so the pointer is released where it was pressed.
  EXPECT_EQ(dialog.mouse.back().message, WM_LBUTTONUP);
  EXPECT_EQ(dialog.mouse.back().flags, 0u);
  EXPECT_EQ(dialog.mouse.back().point.x, 20);
  EXPECT_EQ(dialog.mouse.back().point.y, 30);
  EXPECT_EQ(m_front_end.Texts("Action"), std::vector<std::string>{"Drag 20 30 45 -12"});
}

TEST_F(DragTest, AWindowThatStaysLosesThePointerAtItsEdge) {
  PanelDialog dialog(false);
  Run(dialog, {"Drag 140 50 20 0"});
  EXPECT_TRUE(Same(RectOf(dialog.hwnd()), RECT{0, 0, 150, 60}));
  // Nothing captures the mouse: the moves past x 149 and the release go to whatever lies there.
  ASSERT_EQ(dialog.mouse.size(), 10u);
  EXPECT_EQ(dialog.mouse.back().message, WM_MOUSEMOVE);
  EXPECT_EQ(dialog.mouse.back().point.x, 149);
}

TEST_F(DragTest, ThePressGoesToTheWindowUnderThePointer) {
  struct Case {
    const char* line;
    bool dialog_pressed;
  } cases[] = {
      {"Drag 10 5 0 0", true},    // the label lets the mouse through
      {"Drag 100 5 0 0", false},  // the edit takes it
      {"Drag 65 32 0 0", true},   // a disabled button leaves it to its dialog
      {"Drag 65 50 0 0", true},   // the dialog's own surface
  };
  for (const Case& c : cases) {
    PanelDialog dialog;
    Run(dialog, {c.line});
    EXPECT_EQ(!dialog.mouse.empty() && dialog.mouse.front().message == WM_LBUTTONDOWN,
              c.dialog_pressed)
        << c.line;
    m_front_end.Reset();
  }
}

TEST_F(DragTest, ADragOffTheDialogOrMalformedCancelsIt) {
  for (const char* line : {"Drag 150 10 5 5", "Drag 10 -1 5 5", "Drag 1 2 3"}) {
    PanelDialog dialog;
    EXPECT_EQ(Run(dialog, {line}), IDCANCEL) << line;
    EXPECT_TRUE(dialog.mouse.empty()) << line;
    ASSERT_EQ(m_front_end.Texts("Note").size(), 1u) << line;
    EXPECT_EQ(m_front_end.Texts("Note")[0].rfind(line, 0), 0u) << m_front_end.Texts("Note")[0];
    m_front_end.Reset();
  }
}

}  // namespace
}  // namespace plat
