// The update dialog as a person meets it before its run starts: above other windows, where it
// opened, and dragged by its body. The machine's clock is a FakeClock the test never advances,
// so the run's timer never fires and the dialog ends when the script does.
#include "channel/update/update_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/dialog_test_support.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace vexaclient {
namespace {

// Notes where the dialog stands and whether it is topmost each time the person is asked to act;
// posts a mouse move without the button to it as it opens and before the last action.
class WatchingFrontEnd : public plat::testing::FakeFrontEnd {
 public:
  plat::Status OpenDialog(const plat::DialogView& view) override {
    PostButtonlessMove();
    return FakeFrontEnd::OpenDialog(view);
  }

  plat::Result<plat::UserAction> NextAction(const plat::DialogView& view) override {
    plat::RECT rect{-1, -1, -1, -1};
    EXPECT_TRUE(plat::GetWindowRect(dialog, &rect));
    rects.push_back(rect);
    topmost.push_back((plat::GetWindowLongA(dialog, plat::GWL_EXSTYLE) & plat::WS_EX_TOPMOST) != 0);
    if (actions.size() == 1) {
      PostButtonlessMove();
    }
    return FakeFrontEnd::NextAction(view);
  }

  plat::HWND dialog = nullptr;
  std::vector<plat::RECT> rects;
  std::vector<bool> topmost;

 private:
  void PostButtonlessMove() {
    plat::PostMessageA(dialog, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(60, 10));
  }
};

struct Services {
  plat::testing::FakeClock clock;
  WatchingFrontEnd front_end;
};

class UpdateDialogTest : private Services, public ::testing::Test {
 protected:
  UpdateDialogTest() : m_machine(plat::MachineServices{nullptr, &clock, nullptr, &front_end}) {}

  WatchingFrontEnd& front() { return front_end; }

  plat::testing::TempMachine m_machine;
};

plat::RECT Shifted(const plat::RECT& rect, int dx, int dy) {
  return plat::RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void ExpectRect(const plat::RECT& actual, const plat::RECT& expected, const char* when) {
  EXPECT_EQ(actual.left, expected.left) << when;
  EXPECT_EQ(actual.top, expected.top) << when;
  EXPECT_EQ(actual.right, expected.right) << when;
  EXPECT_EQ(actual.bottom, expected.bottom) << when;
}

TEST_F(UpdateDialogTest, StaysOnTopAndIsDraggedByItsBody) {
  CUpdateList list;
  UpdateSettings settings;
  CUpdateDlg dialog(list, settings);
  front().dialog = dialog.hwnd();
  // The left margin beside the bar, then the status text, which lets the mouse through.
  front().Script({"Drag 4 4 100 50", "Drag 300 15 -30 -20", "Key 1005 Escape"});
  EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL) << "the script ran out before the run began";

  ASSERT_EQ(front().rects.size(), 4u);
  // 296 by 21 dialog units of 宋体 9 point, where the layer opens it: made topmost without
  // moving or resizing it, and a move with no button down did not take it anywhere.
  const plat::RECT opened{0, 0, 444, 32};
  ExpectRect(front().rects[0], opened, "opened");
  EXPECT_EQ(front().topmost, (std::vector<bool>{true, true, true, true}));
  ExpectRect(front().rects[1], Shifted(opened, 100, 50), "after the first drag");
  ExpectRect(front().rects[2], Shifted(opened, 70, 30), "after the second drag");
  // Released: neither a buttonless move nor Escape moves or ends it.
  ExpectRect(front().rects[3], Shifted(opened, 70, 30), "after a move without the button");
  EXPECT_EQ(front().Texts("Action"), (std::vector<std::string>{
                                         "Drag 4 4 100 50", "Drag 300 15 -30 -20",
                                         "Key 1005 Escape"}));
}

}  // namespace
}  // namespace vexaclient
