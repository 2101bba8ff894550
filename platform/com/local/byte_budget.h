// The bytes a local server holds for its clients (frames read and not yet served, replies not
// yet sent, kept buffers) against a limit, and each connection's part of them. A connection is
// charged for what it has made the server hold, never for what it announces, so that clients
// sending partial frames, or not reading their replies, cannot make the server grow without
// bound nor fill it with promises.
#pragma once

#include <algorithm>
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
      if (n > m_limit_bytes - std::min(m_limit_bytes, held)) {
        return false;
      }
    } while (!m_held_bytes.compare_exchange_weak(held, held + n));
    return true;
  }
  // Takes n bytes the server holds already, past the limit if need be: the server then drops a
  // connection to come back under it.
  void Take(std::size_t n) { m_held_bytes.fetch_add(n); }
  // Gives back n bytes taken before.
  void Give(std::size_t n) { m_held_bytes.fetch_sub(n); }
  std::size_t held_bytes() const { return m_held_bytes.load(); }
  bool over_limit() const { return m_held_bytes.load() > m_limit_bytes; }

 private:
  const std::size_t m_limit_bytes;
  std::atomic<std::size_t> m_held_bytes{0};
};

// What one connection holds of a server's budget, against its share. Thread-safe like the
// budget. Requires: the budget outlives it.
class ConnectionBudget {
 public:
  ConnectionBudget(ByteBudget& shared, std::size_t share_bytes)
      : m_shared(shared), m_share_bytes(share_bytes) {}
  ConnectionBudget(const ConnectionBudget&) = delete;
  ConnectionBudget& operator=(const ConnectionBudget&) = delete;

  // For what the server may do without (a buffer kept for reuse): taken only when both the
  // share and the server's limit have room; false and nothing taken otherwise.
  bool TryTake(std::size_t n) {
    if (n > m_share_bytes - std::min(m_share_bytes, m_held_bytes.load()) ||
        !m_shared.TryTake(n)) {
      return false;
    }
    m_held_bytes.fetch_add(n);
    return true;
  }
  // For bytes the connection has made the server hold (received, or a reply built for it):
  // always taken. The server checks over_share() and the budget's over_limit() afterwards.
  void Take(std::size_t n) {
    m_shared.Take(n);
    m_held_bytes.fetch_add(n);
  }
  void Give(std::size_t n) {
    m_held_bytes.fetch_sub(n);
    m_shared.Give(n);
  }
  std::size_t held_bytes() const { return m_held_bytes.load(); }
  bool over_share() const { return m_held_bytes.load() > m_share_bytes; }
  ByteBudget& shared() { return m_shared; }

 private:
  ByteBudget& m_shared;
  const std::size_t m_share_bytes;
  std::atomic<std::size_t> m_held_bytes{0};
};

}  // namespace plat
