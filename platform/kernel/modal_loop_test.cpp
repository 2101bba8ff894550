// Tests of the modal loop over a queue on a FakeClock: the loop ends on its condition or on
// WM_QUIT, and a quit inside a nested loop reaches the outer one.
#include "platform/kernel/modal_loop.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_clock.h"

namespace plat {
namespace {

class ModalLoopTest : public ::testing::Test {
 protected:
  testing::FakeClock m_clock;
  MessageQueue m_queue{m_clock};
};

TEST_F(ModalLoopTest, EndsWhenAHandlerMakesTheConditionTrue) {
  int ticks = 0;
  m_queue.SetDispatchHook(WM_TIMER, [&](const MSG&) { ++ticks; });
  m_queue.SetTimer(0, 100);
  // The waits for the timer go through the fake clock, which moves to each due time at once.
  EXPECT_EQ(RunModalLoop(m_queue, [&] { return ticks == 3; }), ModalEnd::Done);
  EXPECT_EQ(ticks, 3);
}

TEST_F(ModalLoopTest, UntilADeadlineEndsOnTheConditionOrTheDeadline) {
  int ticks = 0;
  m_queue.SetDispatchHook(WM_TIMER, [&](const MSG&) { ++ticks; });
  m_queue.SetTimer(0, 100);
  const std::int64_t start = m_queue.NowMicros();
  EXPECT_EQ(RunModalLoopUntil(m_queue, [&] { return ticks == 2; }, start + 1000000),
            ModalEnd::Done);
  EXPECT_EQ(RunModalLoopUntil(m_queue, [] { return false; }, start + 450000),
            ModalEnd::TimedOut);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(m_queue.NowMicros() - start, 450000);
}

TEST_F(ModalLoopTest, ConditionAlreadyTrueTakesNothing) {
  m_queue.Post(WM_USER, 0, 0);
  EXPECT_EQ(RunModalLoop(m_queue, [] { return true; }), ModalEnd::Done);
  MSG msg;
  EXPECT_TRUE(m_queue.Peek(&msg, PM_NOREMOVE));
}

TEST_F(ModalLoopTest, QuitInNestedLoopReachesOuterLoop) {
  bool inner_ended_by_quit = false;
  m_queue.SetDispatchHook(WM_USER, [&](const MSG&) {
    m_queue.Post(WM_USER + 1, 0, 0);
    inner_ended_by_quit = RunModalLoop(m_queue, [] { return false; }) == ModalEnd::Quit;
  });
  m_queue.SetDispatchHook(WM_USER + 1, [&](const MSG&) { m_queue.PostQuit(5); });
  m_queue.Post(WM_USER, 0, 0);
  EXPECT_EQ(RunModalLoop(m_queue, [] { return false; }), ModalEnd::Quit);
  EXPECT_TRUE(inner_ended_by_quit);
  // The outer loop posted it again too, with the same exit code.
  MSG msg;
  ASSERT_TRUE(m_queue.Peek(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
}

}  // namespace
}  // namespace plat
