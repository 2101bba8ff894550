// Tests of the thread message queue: a queue over a FakeClock is driven step by step with Peek,
// Get and PumpUntilIdle, timers fire only when the test advances the clock, and the cross-thread
// tests hand messages to a real second thread without sleeping.
#include "platform/kernel/message_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

constexpr std::int64_t kMillis = 1000;

class MessageQueueTest : public ::testing::Test {
 protected:
  // Records every dispatched message id (timer ids for WM_TIMER are in m_timer_ids).
  void Record(UINT message) {
    m_queue.SetDispatchHook(message, [this](const MSG& msg) {
      m_seen.push_back(msg.message);
      if (msg.message == WM_TIMER) {
        m_timer_ids.push_back(msg.wParam);
      }
    });
  }

  testing::FakeClock m_clock;
  MessageQueue m_queue{m_clock};
  std::vector<UINT> m_seen;
  std::vector<UINT_PTR> m_timer_ids;
};

TEST_F(MessageQueueTest, PostedMessagesComeInOrderAndNoRemoveLeavesThem) {
  m_queue.Post(WM_USER + 1, 10, -1);
  m_queue.Post(WM_USER + 2, 20, -2);
  MSG msg;
  ASSERT_TRUE(m_queue.Peek(&msg, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  EXPECT_EQ(msg.wParam, 10u);
  EXPECT_EQ(msg.lParam, -1);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.time, static_cast<DWORD>(m_clock.MonotonicMicros() / 1000));
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_EQ(msg.lParam, -2);
  EXPECT_FALSE(m_queue.Peek(&msg, PM_REMOVE));
}

TEST_F(MessageQueueTest, PostedBeforeQuitBeforeDueTimer) {
  Record(WM_USER);
  UINT_PTR timer = m_queue.SetTimer(0, 10);
  m_clock.Advance(10 * kMillis);
  m_queue.PostQuit(7);
  m_queue.Post(WM_USER, 0, 0);

  MSG msg;
  ASSERT_TRUE(m_queue.Get(&msg));
  EXPECT_EQ(msg.message, WM_USER);
  ASSERT_FALSE(m_queue.Get(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  ASSERT_TRUE(m_queue.Get(&msg));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, timer);
}

TEST_F(MessageQueueTest, QuitIsTakenOnceAndStopsPumping) {
  Record(WM_USER);
  m_queue.Post(WM_USER, 0, 0);
  m_queue.PostQuit(3);
  m_queue.Post(WM_USER, 0, 0);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 2u);
  MSG msg;
  // The pump left the quit for the thread's own loop.
  ASSERT_TRUE(m_queue.Peek(&msg, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 0u);
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(m_queue.Peek(&msg, PM_REMOVE));
}

TEST_F(MessageQueueTest, PostedQuitEndsGetLikePostQuit) {
  m_queue.Post(WM_QUIT, 4, 0);
  MSG msg;
  EXPECT_FALSE(m_queue.Get(&msg));
  EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(MessageQueueTest, TimerFiresOnlyWhenDueAndOncePerRetrieval) {
  Record(WM_TIMER);
  UINT_PTR timer = m_queue.SetTimer(0, 100);
  ASSERT_NE(timer, 0u);
  m_clock.Advance(99 * kMillis);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 0u);
  m_clock.Advance(1 * kMillis);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 1u);
  // A long time without pumping still gives one WM_TIMER, not one per missed period.
  m_clock.Advance(1000 * kMillis);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 1u);
  // The period restarts when the message is taken.
  m_clock.Advance(99 * kMillis);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 0u);
  m_clock.Advance(1 * kMillis);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 1u);
  EXPECT_EQ(m_timer_ids, (std::vector<UINT_PTR>{timer, timer, timer}));
}

TEST_F(MessageQueueTest, PeekWithoutRemoveDoesNotRestartTimer) {
  UINT_PTR timer = m_queue.SetTimer(0, 50);
  m_clock.Advance(50 * kMillis);
  MSG msg;
  ASSERT_TRUE(m_queue.Peek(&msg, PM_NOREMOVE));
  ASSERT_TRUE(m_queue.Peek(&msg, PM_NOREMOVE));
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.wParam, timer);
  EXPECT_FALSE(m_queue.Peek(&msg, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, SetTimerKeepsOnlyLiveIdsAndKillStopsIt) {
  Record(WM_TIMER);
  UINT_PTR first = m_queue.SetTimer(0, 100);
  // An id that names no timer is not taken as given.
  UINT_PTR second = m_queue.SetTimer(first + 1000, 30);
  EXPECT_NE(second, first);
  EXPECT_NE(second, first + 1000);
  m_clock.Advance(60 * kMillis);
  // Setting a live id again restarts it with the new period.
  EXPECT_EQ(m_queue.SetTimer(first, 20), first);
  m_clock.Advance(20 * kMillis);
  m_queue.PumpUntilIdle();
  EXPECT_EQ(m_timer_ids.size(), 2u);

  EXPECT_TRUE(m_queue.KillTimer(first));
  EXPECT_FALSE(m_queue.KillTimer(first));
  EXPECT_TRUE(m_queue.KillTimer(second));
  m_clock.Advance(1000 * kMillis);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 0u);
}

TEST_F(MessageQueueTest, ShortPeriodIsRaisedToMinimum) {
  m_queue.SetTimer(0, 0);
  MSG msg;
  m_clock.Advance((USER_TIMER_MINIMUM - 1) * kMillis);
  EXPECT_FALSE(m_queue.Peek(&msg, PM_NOREMOVE));
  m_clock.Advance(1 * kMillis);
  EXPECT_TRUE(m_queue.Peek(&msg, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, GetWaitsForTimerThroughTheClock) {
  std::int64_t start = m_clock.MonotonicMicros();
  UINT_PTR timer = m_queue.SetTimer(0, 250);
  MSG msg;
  ASSERT_TRUE(m_queue.Get(&msg));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, timer);
  EXPECT_EQ(m_clock.MonotonicMicros() - start, 250 * kMillis);
}

TEST_F(MessageQueueTest, WindowTimersKeepTheirIdAndWindowAndDieWithIt) {
  int window_a = 0;
  int window_b = 0;
  HWND a = &window_a;
  HWND b = &window_b;
  // Two windows may use one id; a thread timer never takes a window's.
  EXPECT_EQ(m_queue.SetTimer(a, 1, 100), 1u);
  EXPECT_EQ(m_queue.SetTimer(b, 1, 150), 1u);
  EXPECT_EQ(m_queue.SetTimer(a, 0, 400), 1u) << "id 0 of a window answers nonzero";
  m_clock.Advance(100 * kMillis);
  MSG msg;
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, a);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(m_queue.KillTimer(nullptr, 1)) << "no thread timer 1 exists";
  m_queue.RemoveWindowMessages(a);
  m_clock.Advance(1000 * kMillis);
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, b);
  EXPECT_TRUE(m_queue.KillTimer(b, 1));
  EXPECT_FALSE(m_queue.Peek(&msg, PM_REMOVE));
}

TEST_F(MessageQueueTest, GetUntilGivesUpAtTheDeadlineButTakesWhatIsDueByThen) {
  const std::int64_t start = m_queue.NowMicros();
  UINT_PTR timer = m_queue.SetTimer(0, 300);
  MSG msg;
  EXPECT_EQ(m_queue.GetUntil(&msg, start + 200 * kMillis), MessageQueue::GetResult::TimedOut);
  EXPECT_EQ(m_queue.NowMicros() - start, 200 * kMillis);
  ASSERT_EQ(m_queue.GetUntil(&msg, start + 300 * kMillis), MessageQueue::GetResult::Message);
  EXPECT_EQ(msg.wParam, timer);
  m_queue.KillTimer(timer);
  // With no timer at all the wait still ends at the deadline.
  EXPECT_EQ(m_queue.GetUntil(&msg, start + 900 * kMillis), MessageQueue::GetResult::TimedOut);
  m_queue.PostQuit(3);
  EXPECT_EQ(m_queue.GetUntil(&msg, start), MessageQueue::GetResult::Quit);
}

TEST_F(MessageQueueTest, HandlerPumpsAgainAndHooksMayChangeWhileRunning) {
  std::vector<int> trace;
  m_queue.SetDispatchHook(WM_USER, [&](const MSG& msg) {
    trace.push_back(static_cast<int>(msg.wParam));
    if (msg.wParam == 1) {
      m_queue.Post(WM_USER, 3, 0);
      // The inner pump takes what was queued before, in order, then what this handler posted.
      EXPECT_EQ(m_queue.PumpUntilIdle(), 4u);
      trace.push_back(-1);
    }
  });
  m_queue.SetDispatchHook(WM_USER + 1, [&](const MSG&) {
    trace.push_back(100);
    m_queue.SetDispatchHook(WM_USER + 1, nullptr);
  });
  m_queue.Post(WM_USER, 1, 0);
  m_queue.Post(WM_USER, 2, 0);
  m_queue.Post(WM_USER + 1, 0, 0);
  m_queue.Post(WM_USER + 1, 0, 0);
  EXPECT_EQ(m_queue.PumpUntilIdle(), 1u);
  // The second WM_USER + 1 found its hook gone and was dropped.
  EXPECT_EQ(trace, (std::vector<int>{1, 2, 100, 3, -1}));
}

// Cross-thread posting goes through the thread queues, whose times come from the current machine.
class ThreadQueueTest : public ::testing::Test {
 protected:
  testing::FakeClock m_clock;
  testing::TempMachine m_machine{MachineServices{nullptr, &m_clock, nullptr, nullptr}};
};

TEST_F(ThreadQueueTest, PostThreadMessageReachesAWaitingThread) {
  std::mutex mutex;
  std::condition_variable ready;
  DWORD worker_id = 0;
  std::vector<WPARAM> received;
  int exit_code = 0;
  std::thread worker([&] {
    MessageQueue& queue = CurrentThreadQueue();
    {
      std::lock_guard<std::mutex> guard(mutex);
      worker_id = GetCurrentThreadId();
    }
    ready.notify_all();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
      received.push_back(msg.wParam);
    }
    exit_code = static_cast<int>(msg.wParam);
    EXPECT_EQ(&queue, &CurrentThreadQueue());
  });
  {
    std::unique_lock<std::mutex> guard(mutex);
    ready.wait(guard, [&] { return worker_id != 0; });
  }
  EXPECT_NE(worker_id, GetCurrentThreadId());
  for (WPARAM i = 1; i <= 100; ++i) {
    ASSERT_TRUE(PostThreadMessageA(worker_id, WM_USER, i, 0));
  }
  ASSERT_TRUE(PostThreadMessageA(worker_id, WM_QUIT, 9, 0));
  worker.join();
  ASSERT_EQ(received.size(), 100u);
  for (WPARAM i = 1; i <= 100; ++i) {
    EXPECT_EQ(received[i - 1], i);
  }
  EXPECT_EQ(exit_code, 9);

  // The thread's queue ended with it.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(worker_id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(ThreadQueueTest, PostToThreadWithoutQueueFails) {
  DWORD idle_id = 0;
  std::thread idle([&] { idle_id = GetCurrentThreadId(); });
  idle.join();
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(idle_id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(ThreadQueueTest, WindowsShapedCallsUseTheMachineClock) {
  std::thread worker([&] {
    UINT_PTR timer = SetTimer(nullptr, 0, 40, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    m_clock.Advance(40 * kMillis);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, timer);
    EXPECT_TRUE(KillTimer(nullptr, timer));
    PostQuitMessage(2);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 2u);
  });
  worker.join();
}

}  // namespace
}  // namespace plat
