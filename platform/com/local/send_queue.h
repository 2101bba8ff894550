// The replies waiting to go out on one server connection. The apartment hands a reply over and
// goes on at once: what the socket does not take now is written by the connection thread when
// the socket has room. A client that lets its replies pile up past a limit, or takes nothing for
// too long, is dropped by the server instead of holding up the apartment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/base/status.h"
#include "platform/com/local/byte_budget.h"
#include "platform/com/local/wire.h"

namespace plat {

// Thread-safe: one mutex orders the apartment's pushes and the connection thread's flushes.
class SendQueue {
 public:
  // fd: the connection's socket (not owned). budget: the connection's part of the server's
  // budget, which queued bytes are charged to. limit_bytes: the most this connection may have
  // waiting.
  SendQueue(int fd, ConnectionBudget& budget, std::size_t limit_bytes);
  ~SendQueue();
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // Queues a frame and writes what the socket takes now. now_micros: the clock's monotonic time.
  // kErrorHandleEof when the peer has gone; kErrorNotEnoughMemory when the frame would pass the
  // connection's limit (nothing is queued: the caller drops the client). The reply is built
  // already, so it is charged even past the server's budget; the server then drops whoever
  // holds the most.
  Status Push(wire::MessageKind kind, std::vector<std::uint8_t> payload,
              std::int64_t now_micros);
  // Writes what the socket takes now (the connection thread, when poll says it has room).
  Status Flush(std::int64_t now_micros);
  // Frees what is queued (the connection is being dropped).
  void Clear();
  // The memory of a reply already written, for the next reply to be built in (empty when none
  // is kept), so long replies do not each touch fresh pages.
  std::vector<std::uint8_t> TakeSpare();

  std::size_t pending_bytes() const;
  // Since when the queue has waited without the socket taking anything: the monotonic time it
  // last wrote, or last became non-empty. Meaningless while pending_bytes() is 0.
  std::int64_t waiting_since_micros() const;

 private:
  struct Outgoing {
    std::uint8_t header[wire::kFrameHeaderBytes];
    std::vector<std::uint8_t> payload;
  };
  // Requires: m_mutex held.
  Status WriteLocked(std::int64_t now_micros);

  mutable std::mutex m_mutex;
  const int m_fd;
  ConnectionBudget& m_budget;
  const std::size_t m_limit_bytes;
  std::deque<Outgoing> m_frames;
  std::size_t m_front_offset = 0;  // bytes of the front frame already written
  std::size_t m_pending_bytes = 0;
  std::int64_t m_waiting_since_micros = 0;
  std::vector<std::uint8_t> m_spare;  // its capacity is taken from m_budget
};

}  // namespace plat
