// Tests of windows: the live-window registry, messages posted to windows (also from another
// thread and to a window that is gone by the time its thread pumps), focus within dialogs, and
// the foreground rules between two threads.
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

// A window that records the messages it handles and the thread they ran on.
class RecordingWindow : public Window {
 public:
  explicit RecordingWindow(Window* parent = nullptr, int id = 0, DWORD style = 0)
      : Window(parent, id, style) {}

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) override {
    messages.push_back(message);
    params.push_back(wparam);
    threads.push_back(GetCurrentThreadId());
    return 0;
  }

  std::vector<UINT> messages;
  std::vector<WPARAM> params;
  std::vector<DWORD> threads;
};

// A thread that runs tasks one at a time and waits for each, so a test can put steps on a second
// thread in a fixed order without sleeping.
class Worker {
 public:
  Worker() : m_thread([this] { Loop(); }) {}
  ~Worker() {
    Run([this] { m_stop = true; });
    m_thread.join();
  }

  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_task = std::move(task);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_task; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      m_changed.wait(lock, [this] { return static_cast<bool>(m_task); });
      m_task();
      m_task = nullptr;
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::function<void()> m_task;
  bool m_stop = false;
  std::thread m_thread;
};

class WindowTest : public ::testing::Test {
 protected:
  testing::TempMachine m_temp;
};

TEST_F(WindowTest, RegistryKnowsOnlyLiveWindows) {
  auto window = std::make_unique<RecordingWindow>();
  HWND hwnd = window->hwnd();
  EXPECT_EQ(WindowFromHandle(hwnd), window.get());
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(window->thread_id(), GetCurrentThreadId());
  int not_a_window = 0;
  EXPECT_EQ(WindowFromHandle(&not_a_window), nullptr);
  EXPECT_FALSE(IsWindow(nullptr));
  window.reset();
  EXPECT_EQ(WindowFromHandle(hwnd), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, DisabledStyleMakesADisabledWindow) {
  RecordingWindow disabled(nullptr, 5, WS_DISABLED);
  EXPECT_FALSE(disabled.IsWindowEnabled());
  EXPECT_EQ(disabled.id(), 5);
  RecordingWindow enabled;
  EXPECT_TRUE(enabled.IsWindowEnabled());
}

TEST_F(WindowTest, PostedMessageRunsWhenTheThreadPumpsAndNotForAGoneWindow) {
  auto window = std::make_unique<RecordingWindow>();
  HWND hwnd = window->hwnd();
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 7, 0));
  EXPECT_TRUE(window->messages.empty()) << "posted, not sent";
  CurrentThreadQueue().PumpUntilIdle();
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_EQ(window->messages[0], WM_USER + 1);
  EXPECT_EQ(window->params[0], 7u);

  // Posted while alive, gone before the pump: dropped without touching the freed window, and
  // never delivered to a window made later (which may well get the same address).
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 2, 0, 0));
  window.reset();
  auto later = std::make_unique<RecordingWindow>();
  CurrentThreadQueue().PumpUntilIdle();
  EXPECT_TRUE(later->messages.empty());
  EXPECT_FALSE(PostMessageA(hwnd == later->hwnd() ? nullptr : hwnd, WM_USER + 3, 0, 0));
  EXPECT_FALSE(PostMessageA(nullptr, WM_USER + 3, 0, 0));
}

TEST_F(WindowTest, MessagesWithoutAWindowStillGoToTheHooks) {
  RecordingWindow window;
  std::vector<UINT> hooked;
  CurrentThreadQueue().SetDispatchHook(WM_USER + 9, [&](const MSG& msg) {
    hooked.push_back(msg.message);
  });
  CurrentThreadQueue().Post(WM_USER + 9, 0, 0);
  ASSERT_TRUE(PostMessageA(window.hwnd(), WM_USER + 9, 0, 0));
  CurrentThreadQueue().PumpUntilIdle();
  CurrentThreadQueue().SetDispatchHook(WM_USER + 9, nullptr);
  EXPECT_EQ(hooked.size(), 1u);
  EXPECT_EQ(window.messages.size(), 1u);
}

TEST_F(WindowTest, PostFromAnotherThreadRunsOnTheWindowsThread) {
  Worker worker;
  std::unique_ptr<RecordingWindow> window;
  DWORD worker_thread = 0;
  worker.Run([&] {
    window = std::make_unique<RecordingWindow>();
    worker_thread = GetCurrentThreadId();
  });
  ASSERT_TRUE(PostMessageA(window->hwnd(), WM_USER + 4, 0, 0));
  EXPECT_EQ(CurrentThreadQueue().PumpUntilIdle(), 0u) << "not this thread's message";
  std::size_t pumped = 0;
  worker.Run([&] { pumped = CurrentThreadQueue().PumpUntilIdle(); });
  EXPECT_EQ(pumped, 1u);
  ASSERT_EQ(window->threads.size(), 1u);
  EXPECT_EQ(window->threads[0], worker_thread);
  EXPECT_NE(worker_thread, GetCurrentThreadId());
  worker.Run([&] { window.reset(); });
}

// A dialog that is never run: a parent for controls, with focus bookkeeping.
class PlainDialog : public Dialog {
 public:
  explicit PlainDialog(const ResourceModule& resources) : Dialog(resources, 100) {}
};

TEST_F(WindowTest, FocusMovesWithinTheNearestDialogOnly) {
  ResourceModule resources("test");
  PlainDialog outer(resources);
  RecordingWindow first(&outer, 1);
  RecordingWindow second(&outer, 2);
  RecordingWindow disabled(&outer, 3, WS_DISABLED);
  RecordingWindow hidden(&outer, 4);
  hidden.ShowWindow(SW_HIDE);

  EXPECT_EQ(first.SetFocus(), nullptr);
  EXPECT_EQ(outer.focus(), &first);
  EXPECT_EQ(GetFocusWindow(), &first);
  EXPECT_EQ(second.SetFocus(), &first);
  EXPECT_EQ(disabled.SetFocus(), nullptr);
  EXPECT_EQ(hidden.SetFocus(), nullptr);
  EXPECT_EQ(outer.focus(), &second);

  {
    // A dialog opened from the first one, with the first as its owner, has its own focus and is
    // the thread's active dialog while it lives.
    auto inner = std::make_unique<PlainDialog>(resources);
    RecordingWindow inner_control(inner.get(), 1);
    // The inner dialog was made with no owner, as the dialogs of the system are.
    EXPECT_EQ(inner_control.SetFocus(), nullptr);
    EXPECT_EQ(outer.focus(), &second);
    EXPECT_EQ(GetFocusWindow(), &inner_control);
  }
  EXPECT_EQ(GetFocusWindow(), &second);

  RecordingWindow orphan;
  EXPECT_EQ(orphan.SetFocus(), nullptr) << "no dialog to hold the focus";
}

TEST_F(WindowTest, ForegroundNeedsTheForegroundThreadOrAnAttachedInput) {
  Worker worker;
  auto mine = std::make_unique<RecordingWindow>();
  std::unique_ptr<RecordingWindow> theirs;
  DWORD their_thread = 0;
  worker.Run([&] {
    theirs = std::make_unique<RecordingWindow>();
    their_thread = GetCurrentThreadId();
  });
  DWORD my_thread = GetCurrentThreadId();
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(theirs->hwnd(), &process), their_thread);
  EXPECT_NE(process, 0u);
  EXPECT_EQ(GetWindowThreadProcessId(nullptr, nullptr), 0u);

  // Nobody has the foreground: anyone may take it.
  ASSERT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(mine->hwnd()));
  EXPECT_EQ(GetForegroundWindow(), mine->hwnd());

  // Another thread may not take it from this one...
  BOOL taken = kTrue;
  worker.Run([&] { taken = SetForegroundWindow(theirs->hwnd()); });
  EXPECT_FALSE(taken);
  EXPECT_EQ(GetForegroundWindow(), mine->hwnd());
  // ...but the foreground thread itself may hand it over,
  EXPECT_TRUE(SetForegroundWindow(theirs->hwnd()));
  EXPECT_EQ(GetForegroundWindow(), theirs->hwnd());
  // and may not take it back without attaching its input first.
  EXPECT_FALSE(SetForegroundWindow(mine->hwnd()));
  EXPECT_TRUE(AttachThreadInput(my_thread, their_thread, kTrue));
  EXPECT_TRUE(SetForegroundWindow(mine->hwnd()));
  worker.Run([&] { taken = SetForegroundWindow(theirs->hwnd()); });
  EXPECT_TRUE(taken) << "attachment works both ways";
  EXPECT_TRUE(AttachThreadInput(their_thread, my_thread, kFalse));
  EXPECT_FALSE(AttachThreadInput(their_thread, my_thread, kFalse)) << "not attached any more";
  EXPECT_FALSE(AttachThreadInput(my_thread, my_thread, kTrue));
  EXPECT_FALSE(SetForegroundWindow(mine->hwnd()));

  // A destroyed foreground window counts as none.
  worker.Run([&] { theirs.reset(); });
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(mine->hwnd()));
  HWND gone = mine->hwnd();
  mine.reset();
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(SetForegroundWindow(gone));
}

}  // namespace
}  // namespace plat
