// The server's apartment loop over a thread message queue on a fake clock: work from many
// threads runs one item at a time in the order it was posted; timers, posted messages and work
// share the one loop; an item posted while another runs a modal loop waits for it, while the
// modal loop serves messages and timers; a quit lets queued work finish first.
#include "platform/com/local/apartment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/modal_loop.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

class ApartmentLoopTest : public ::testing::Test {
 protected:
  testing::FakeClock m_clock;
  MessageQueue m_queue{m_clock};
  MessageLoop m_loop{m_queue};
  std::vector<std::string> m_seen;  // touched only on the loop's thread
};

TEST_F(ApartmentLoopTest, RunsPostedWorkInOrderOneAtATimeUntilQuit) {
  std::vector<int> seen;
  int running = 0;
  int overlapped = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([this, &seen, &running, &overlapped, t] {
      for (int i = 0; i < 100; ++i) {
        m_loop.Post([&seen, &running, &overlapped, t, i] {
          overlapped += running++;
          seen.push_back(t * 1000 + i);
          --running;
        });
      }
    });
  }
  for (std::thread& poster : posters) {
    poster.join();
  }
  m_loop.Post([this] { m_loop.Quit(7); });
  m_loop.Post([&seen] { seen.push_back(-1); });  // queued before the quit took effect: still runs
  EXPECT_EQ(m_loop.Run(), 7);
  EXPECT_EQ(overlapped, 0);
  ASSERT_EQ(seen.size(), 401u);
  EXPECT_EQ(seen.back(), -1);
  std::vector<int> last(4, -1);
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    int thread = seen[i] / 1000;
    EXPECT_GT(seen[i] % 1000, last[thread]);  // each poster's items in its order
    last[thread] = seen[i] % 1000;
  }
}

TEST_F(ApartmentLoopTest, PumpRunsWhatWorkQueuesAndReturnsWhenIdle) {
  int count = 0;
  m_loop.Post([&] {
    ++count;
    m_loop.Post([&] { ++count; });
  });
  EXPECT_EQ(m_loop.PumpUntilIdle(), 2u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(m_loop.PumpUntilIdle(), 0u);
}

TEST_F(ApartmentLoopTest, TimersPostedMessagesAndWorkShareOneLoop) {
  int ticks = 0;
  m_queue.SetDispatchHook(WM_TIMER, [&](const MSG&) {
    m_seen.push_back("tick");
    if (++ticks == 2) {
      m_loop.Post([this] {
        m_seen.push_back("work after ticks");
        m_loop.Quit();
      });
    }
  });
  m_queue.SetDispatchHook(WM_USER, [&](const MSG&) { m_seen.push_back("message"); });
  m_loop.Post([this] {
    m_seen.push_back("work");
    m_queue.Post(WM_USER, 0, 0);
    m_queue.SetTimer(0, 100);
  });
  EXPECT_EQ(m_loop.Run(), 0);
  EXPECT_EQ(m_seen, (std::vector<std::string>{"work", "message", "tick", "tick",
                                              "work after ticks"}));
}

TEST_F(ApartmentLoopTest, WorkArrivingDuringAModalLoopWaitsWhileMessagesAndTimersAreServed) {
  int ticks = 0;
  m_queue.SetDispatchHook(WM_TIMER, [&](const MSG&) {
    m_seen.push_back("tick");
    ++ticks;
  });
  m_queue.SetDispatchHook(WM_USER, [&](const MSG&) { m_seen.push_back("message"); });
  m_loop.Post([this, &ticks] {
    m_seen.push_back("first call");
    // Another call arrives from another thread, as from the server's connection thread.
    std::thread([this] { m_loop.Post([this] { m_seen.push_back("second call"); }); }).join();
    m_queue.Post(WM_USER, 0, 0);
    UINT_PTR timer = m_queue.SetTimer(0, 100);
    EXPECT_TRUE(m_loop.serving());
    EXPECT_EQ(RunModalLoop(m_queue, [&] { return ticks == 3; }), ModalEnd::Done);
    m_queue.KillTimer(timer);
    m_seen.push_back("first call returns");
  });
  m_loop.Post([this] { m_loop.Quit(); });
  EXPECT_EQ(m_loop.Run(), 0);
  EXPECT_FALSE(m_loop.serving());
  EXPECT_EQ(m_seen, (std::vector<std::string>{"first call", "message", "tick", "tick", "tick",
                                              "first call returns", "second call"}));
}

TEST_F(ApartmentLoopTest, QuitEndsAModalLoopOfACallAndThenTheLoopAfterWaitingWork) {
  m_queue.SetDispatchHook(WM_TIMER, [&](const MSG&) {
    m_seen.push_back("tick");
    m_loop.Quit(3);
  });
  m_loop.Post([this] {
    m_loop.Post([this] { m_seen.push_back("waiting call"); });
    m_queue.SetTimer(0, 100);
    EXPECT_EQ(RunModalLoop(m_queue, [] { return false; }), ModalEnd::Quit);
    m_seen.push_back("modal loop ended");
  });
  EXPECT_EQ(m_loop.Run(), 3);
  EXPECT_EQ(m_seen, (std::vector<std::string>{"tick", "modal loop ended", "waiting call"}));
}

TEST(MessageLoopOfAThreadTest, ServesItsThreadsQueueAndEndsOnQuitFromAnotherThread) {
  testing::TempMachine machine;  // the thread queues take their times from the current machine
  // The loop of the thread's own queue: its posts and quits go through the thread's id.
  std::thread server([] {
    MessageLoop loop;
    int served = 0;
    CurrentThreadQueue().SetDispatchHook(WM_USER, [&](const MSG&) { ++served; });
    std::thread client([&loop] {
      loop.Post([] { PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0); });
      loop.Post([&loop] { loop.Quit(); });
    });
    client.join();
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(served, 1);
    CurrentThreadQueue().SetDispatchHook(WM_USER, nullptr);
  });
  server.join();
}

}  // namespace
}  // namespace plat
