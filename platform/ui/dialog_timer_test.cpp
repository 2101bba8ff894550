// Dialogs driven by their own timer: a dialog that starts its work from a timer set when it opens
// runs it while its modal loop pumps, a script's "Wait" lets it end by itself, and its timers die
// with its window. The machine's clock is a FakeClock, so the waits take no real time.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/dialog_test_support.h"
#include "platform/testing/fake_clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/message_box.h"

namespace plat {
namespace {

// kRunTimer is the only timer id that OnTimer accepts.
constexpr int kTemplate = 102;
constexpr int kStatus = 1001;
constexpr UINT_PTR kRunTimer = 1;

ResourceModule MakeModule() {
  ResourceModule module("dialog_timer_test");
  DialogTemplate t;
  t.id = kTemplate;
  t.caption = "进度";
  t.cx = 320;
  t.cy = 59;
  t.controls = {
      {kStatus, ControlKind::Static, "", 17, 14, 287, 8, 0},
      {IDCANCEL, ControlKind::Button, "取消", 0, 0, 40, 14, WS_TABSTOP | BS_PUSHBUTTON},
  };
  module.AddDialog(t);
  return module;
}

// Sets its timer when it is shown; each tick calls on_tick, which may end the dialog.
class TimerDialog : public Dialog {
 public:
  // period_ms is the timer's period in the machine's clock, which here is the fake clock.
  TimerDialog(const ResourceModule& module, UINT period_ms)
      : Dialog(module, kTemplate), m_period_ms(period_ms) {}

  std::function<void(TimerDialog&)> on_tick;
  int ticks = 0;
  int shown = 0;

 protected:
  // The timer is set when the dialog is shown, so it starts only once the modal run shows the
  // window.
  void OnShowWindow(BOOL show, UINT /*status*/) override {
    if (show) {
      ++shown;
      SetTimer(hwnd(), kRunTimer, m_period_ms, nullptr);
    }
  }
  void OnTimer(UINT_PTR id) override {
    // ASSERT_EQ in a void function returns from OnTimer on a mismatch, so an unexpected id is
    // never counted.
    ASSERT_EQ(id, kRunTimer);
    ++ticks;
    if (on_tick) {
      on_tick(*this);
    }
  }

 private:
  UINT m_period_ms;
};

class DialogTimerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so m_clock and m_front_end already exist when m_temp
  // receives pointers to them.
  DialogTimerTest() : m_temp(Services()) {}

  MachineServices Services() {
    MachineServices services;
    services.front_end = &m_front_end;
    services.clock = &m_clock;
    return services;
  }

  testing::FakeClock m_clock;
  testing::FakeFrontEnd m_front_end;
  testing::TempMachine m_temp;
  ResourceModule m_module = MakeModule();
};

// A bare Wait lets fake time run until the dialog ends. The first tick, at 500 ms, kills the
// timer, shows a box and ends the dialog, so exactly 500000 µs pass and only one tick happens.
TEST_F(DialogTimerTest, WorkStartedByTheFirstTickEndsTheDialogWhileTheScriptWaits) {
  TimerDialog dialog(m_module, 500);
  dialog.on_tick = [](TimerDialog& d) {
    KillTimer(d.hwnd(), kRunTimer);
    d.SetDlgItemText(kStatus, "正在复制文件...");
    MessageBoxA(nullptr, "安装成功", "提示", MB_OK);
    d.EndDialog(IDOK);
  };
  m_front_end.Script({"Wait"});
  m_front_end.box_answers = {IDOK};
  const std::int64_t start = m_clock.MonotonicMicros();

  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.ticks, 1);
  EXPECT_EQ(m_clock.MonotonicMicros() - start, 500000) << "the run began at the first tick";
  EXPECT_EQ(m_front_end.Texts("MessageBox"), std::vector<std::string>{"安装成功"});
  EXPECT_EQ(m_front_end.Texts("Action"), std::vector<std::string>{"Wait"});
  EXPECT_EQ(m_front_end.Answers("DialogEnd"), std::vector<std::string>{"IDOK"});
}

// An empty script cancels the run before any fake time passes, so the 500 ms timer never fires.
TEST_F(DialogTimerTest, WithoutAWaitTheDialogIsCancelledBeforeItsFirstTick) {
  TimerDialog dialog(m_module, 500);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.ticks, 0);
}

// With a 100 ms period, a 350 ms wait ticks at 100, 200 and 300 ms, giving 3 ticks, before the
// Click on Cancel.
TEST_F(DialogTimerTest, ATimedWaitLetsTheTimerTickThenThePersonActs) {
  TimerDialog dialog(m_module, 100);
  m_front_end.Script({"Wait 350", "Click 2"});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.ticks, 3);
  EXPECT_EQ(m_front_end.Texts("Action"), (std::vector<std::string>{"Wait 350", "Click 2"}));
}

// This dialog never ends on its own. The wait gives up after kWaitForEndLimitMs, ticking once per
// 1000 ms along the way, then cancels with one Note.
TEST_F(DialogTimerTest, AWaitForADialogThatNeverEndsGivesUpAndCancels) {
  TimerDialog dialog(m_module, 1000);
  m_front_end.Script({"Wait"});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.ticks, detail::kWaitForEndLimitMs / 1000);
  std::vector<std::string> notes = m_front_end.Texts("Note");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("did not end by itself"), std::string::npos) << notes[0];
}

// The WM_CLOSE posted by the tick that falls due at 100 ms is handled before the next script line,
// so Click 2 is never taken.
TEST_F(DialogTimerTest, ATickDueAtTheEndOfATimedWaitRunsBeforeTheNextAction) {
  TimerDialog dialog(m_module, 100);
  dialog.on_tick = [](TimerDialog& d) { PostMessageA(d.hwnd(), WM_CLOSE, 0, 0); };
  m_front_end.Script({"Wait 100", "Click 2"});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.ticks, 1);
  EXPECT_EQ(m_front_end.Texts("Action"), std::vector<std::string>{"Wait 100"})
      << "the close the tick posted ended the dialog before the script's click";
}

// After the run, a fake second passes and the queue is pumped, but no tick arrives, because the
// timer went with the window.
TEST_F(DialogTimerTest, TheTimersOfAnEndedDialogDieWithItsWindow) {
  TimerDialog dialog(m_module, 100);
  dialog.on_tick = [](TimerDialog& d) { d.EndDialog(IDOK); };
  m_front_end.Script({"Wait"});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  m_clock.Advance(1000000);
  CurrentThreadQueue().PumpUntilIdle();
  EXPECT_EQ(dialog.ticks, 1);
}

}  // namespace
}  // namespace plat
