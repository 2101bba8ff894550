// The server's message loop: work from many threads runs one item at a time in the order it was
// posted, and a quit lets queued work finish first.
#include "platform/com/local/apartment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace plat {
namespace {

TEST(MessageLoopTest, RunsPostedWorkInOrderOneAtATimeUntilQuit) {
  MessageLoop loop;
  std::vector<int> seen;  // touched only on the loop's thread
  int running = 0;
  int overlapped = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&loop, &seen, &running, &overlapped, t] {
      for (int i = 0; i < 100; ++i) {
        loop.Post([&seen, &running, &overlapped, t, i] {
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
  loop.Post([&loop] { loop.Quit(); });
  loop.Post([&seen] { seen.push_back(-1); });  // queued before the quit took effect: still runs
  loop.Run();
  EXPECT_EQ(overlapped, 0);
  ASSERT_EQ(seen.size(), 401u);
  EXPECT_EQ(seen.back(), -1);
  std::vector<int> last(4, -1);
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    int thread = seen[i] / 1000;
    EXPECT_GT(seen[i] % 1000, last[thread]);  // each poster's items in its order
    last[thread] = seen[i] % 1000;
  }
  EXPECT_TRUE(loop.quit_requested());
}

TEST(MessageLoopTest, PumpRunsWhatWorkQueuesAndReturnsWhenIdle) {
  MessageLoop loop;
  int count = 0;
  loop.Post([&] {
    ++count;
    loop.Post([&] { ++count; });
  });
  EXPECT_EQ(loop.PumpUntilIdle(), 2u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(loop.PumpUntilIdle(), 0u);
}

}  // namespace
}  // namespace plat
