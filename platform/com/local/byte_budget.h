// The bytes a local server holds for its clients (frames read and not yet served, replies not
// yet sent) against a limit, so that many clients sending partial frames, or not reading their
// replies, cannot make the server grow without bound.
#pragma once

#include <atomic>
#include <cstddef>

namespace plat {

// Thread-safe: the connection thread takes and gives, the apartment gives.
class ByteBudget {
 public:
  explicit ByteBudget(std::size_t limit_bytes) : m_limit_bytes(limit_bytes) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // Takes n bytes; false (and nothing taken) when that would pass the limit.
  bool TryTake(std::size_t n) {
    std::size_t held = m_held_bytes.load();
    do {
      if (n > m_limit_bytes - held) {
        return false;
      }
    } while (!m_held_bytes.compare_exchange_weak(held, held + n));
    return true;
  }
  // Gives back n bytes taken before.
  void Give(std::size_t n) { m_held_bytes.fetch_sub(n); }
  std::size_t held_bytes() const { return m_held_bytes.load(); }

 private:
  const std::size_t m_limit_bytes;
  std::atomic<std::size_t> m_held_bytes{0};
};

}  // namespace plat
