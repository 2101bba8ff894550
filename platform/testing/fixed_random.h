// A random service for tests: bytes from a seeded generator, so a failing test can be replayed.
// The seed is printed when the generator is made. Never linked into a deliverable: no setting or
// file can make the suite's keys predictable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

#include "platform/machine/random.h"

namespace plat {
namespace testing {

// VEXA_TEST_SEED when set (to replay a failure), else a fresh seed.
inline std::uint64_t TestSeed() {
  const char* text = std::getenv("VEXA_TEST_SEED");
  if (text != nullptr && *text != '\0') {
    return std::strtoull(text, nullptr, 10);
  }
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

class FixedRandom : public Random {
 public:
  explicit FixedRandom(std::uint64_t seed = TestSeed()) : m_seed(seed), m_engine(seed) {
    std::fprintf(stderr, "FixedRandom seed %llu (replay with VEXA_TEST_SEED=%llu)\n",
                 static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  }

  std::uint64_t seed() const { return m_seed; }

  Status Fill(void* buffer, std::size_t n) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = static_cast<std::uint8_t>(m_engine() >> 56);
    }
    return Status::Ok();
  }

  // A number in [0, bound), from the same sequence. Requires: bound > 0.
  std::uint64_t Below(std::uint64_t bound) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_engine() % bound;
  }

 private:
  std::uint64_t m_seed;
  std::mutex m_mutex;
  std::mt19937_64 m_engine;
};

}  // namespace testing
}  // namespace plat
