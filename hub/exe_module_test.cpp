// The stay-alive policy on a fake clock: the monitor thread runs for real and looks at the fake
// clock every few milliseconds, so each test waits (with a real bound) for the monitor to reach
// the wait it checks before moving the clock on.
#include "hub/exe_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/testing/eventually.h"
#include "platform/testing/fake_clock.h"

namespace kestrin {
namespace {

using plat::testing::Eventually;

constexpr std::int64_t kIdleMs = 5000;
constexpr std::int64_t kMillis = 1000;

class ExeModuleTest : public ::testing::Test {
 protected:
  ExeModuleTest() : m_module(m_clock, kIdleMs, [this] { ++m_quits; }) {}

  // Waits until the monitor has begun its wait number count.
  void AwaitMonitorWait(std::uint64_t count) {
    ASSERT_TRUE(Eventually([&] { return m_module.monitor_waits() >= count; }))
        << "monitor waits: " << m_module.monitor_waits();
  }

  plat::testing::FakeClock m_clock;
  std::atomic<int> m_quits{0};
  CExeModule m_module;
};

TEST_F(ExeModuleTest, ClientsComingAndGoingNeverEndTheServer) {
  ASSERT_TRUE(m_module.StartMonitor());
  EXPECT_EQ(m_module.lock_count(), 1);  // the pin
  for (int i = 0; i < 100; ++i) {
    const LockEra era = m_module.Lock();
    EXPECT_EQ(m_module.Unlock(era), 1);
  }
  AwaitMonitorWait(1);
  m_clock.Advance(2 * 3600 * 1000 * kMillis);
  AwaitMonitorWait(2);  // the monitor woke, found nothing signalled and waits again
  EXPECT_EQ(m_quits, 0);
}

TEST_F(ExeModuleTest, ShutdownEndsTheServerAfterTheQuietPeriod) {
  ASSERT_TRUE(m_module.StartMonitor());
  const LockEra held = m_module.Lock();  // a client still holds an object
  AwaitMonitorWait(1);
  m_module.RequestShutdown();
  EXPECT_EQ(m_module.lock_count(), 0);
  AwaitMonitorWait(2);  // the quiet period has begun
  m_clock.Advance((kIdleMs - 1) * kMillis);
  // The client's late release neither counts below zero nor starts the period again.
  EXPECT_EQ(m_module.Unlock(held), 0);
  EXPECT_EQ(m_module.monitor_waits(), 2u);
  EXPECT_EQ(m_quits, 0);
  m_clock.Advance(2 * kMillis);
  EXPECT_TRUE(Eventually([&] { return m_quits == 1; }));
}

TEST_F(ExeModuleTest, AnObjectCreatedAfterTheShutdownRequestKeepsTheServer) {
  ASSERT_TRUE(m_module.StartMonitor());
  const LockEra before = m_module.Lock();
  AwaitMonitorWait(1);
  m_module.RequestShutdown();
  const LockEra after = m_module.Lock();
  EXPECT_EQ(m_module.lock_count(), 1);
  // The release of an object made before the request must not count against the new one.
  EXPECT_EQ(m_module.Unlock(before), 1);
  AwaitMonitorWait(2);
  m_clock.Advance((kIdleMs + 1) * kMillis);
  AwaitMonitorWait(3);  // quiet period over, the count is not zero: back to waiting
  EXPECT_EQ(m_quits, 0);

  EXPECT_EQ(m_module.Unlock(after), 0);
  AwaitMonitorWait(4);
  m_clock.Advance((kIdleMs + 1) * kMillis);
  EXPECT_TRUE(Eventually([&] { return m_quits == 1; }));
}

TEST_F(ExeModuleTest, ReleasesDuringTheQuietPeriodStartItAgain) {
  ASSERT_TRUE(m_module.StartMonitor());
  AwaitMonitorWait(1);
  m_module.RequestShutdown();
  AwaitMonitorWait(2);
  m_clock.Advance(3000 * kMillis);
  // A client creates and releases an object within the period: the count falls to zero again.
  m_module.Unlock(m_module.Lock());
  AwaitMonitorWait(3);
  m_clock.Advance(3000 * kMillis);
  AwaitMonitorWait(3);
  EXPECT_EQ(m_quits, 0);
  m_clock.Advance(2001 * kMillis);
  EXPECT_TRUE(Eventually([&] { return m_quits == 1; }));
}

}  // namespace
}  // namespace kestrin
