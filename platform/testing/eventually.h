// Waiting in tests for what another thread or process does: the condition is polled every
// millisecond of real time, up to a bound that only a broken program reaches.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace plat {
namespace testing {

// Whether condition held within limit_ms of real time.
inline bool Eventually(const std::function<bool()>& condition, int limit_ms = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing
}  // namespace plat
