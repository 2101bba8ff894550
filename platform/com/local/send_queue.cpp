// A server connection's queue of replies not yet written.
#include "platform/com/local/send_queue.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/com/local/connection.h"

namespace plat {

SendQueue::SendQueue(int fd, ConnectionBudget& budget, std::size_t limit_bytes)
    : m_fd(fd), m_budget(budget), m_limit_bytes(limit_bytes) {}

// Returns all of the queue's charges to the budget.
SendQueue::~SendQueue() { Clear(); }

Status SendQueue::Push(wire::MessageKind kind, std::vector<std::uint8_t> payload,
                       std::int64_t now_micros) {
  // The header counts toward both the limit and the budget.
  std::size_t size = wire::kFrameHeaderBytes + payload.size();
  std::lock_guard<std::mutex> lock(m_mutex);
  // The room left is clamped at 0, so the subtraction cannot wrap. Example: limit 1000, pending
  // 900, frame 150: 150 > 100, so it is refused.
  if (size > m_limit_bytes - std::min(m_limit_bytes, m_pending_bytes)) {
    return Status::Error(kErrorNotEnoughMemory,
                         "client does not read its replies: " +
                             std::to_string(m_pending_bytes + size) + " bytes would wait");
  }
  m_budget.Take(size);
  if (m_frames.empty()) {
    // The wait clock starts when the queue goes from empty to non-empty.
    m_waiting_since_micros = now_micros;
  }
  Outgoing frame;
  wire::EncodeFrameHeader(kind, payload.size(), frame.header);
  frame.payload = std::move(payload);
  m_frames.push_back(std::move(frame));
  m_pending_bytes += size;
  return WriteLocked(now_micros);
}

Status SendQueue::Flush(std::int64_t now_micros) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return WriteLocked(now_micros);
}

Status SendQueue::WriteLocked(std::int64_t now_micros) {
  while (!m_frames.empty()) {
    Outgoing& front = m_frames.front();
    Result<std::size_t> written =
        SendWithoutWaiting(m_fd, front.header, front.payload, m_front_offset);
    if (!written.ok()) {
      return written.status();
    }
    std::size_t n = written.value();
    // Written bytes go back to the budget at once and restart the wait clock.
    if (n > 0) {
      m_waiting_since_micros = now_micros;
      m_front_offset += n;
      m_pending_bytes -= n;
      m_budget.Give(n);
    }
    // A partly written front frame stays queued, and m_front_offset remembers where to resume.
    if (m_front_offset < wire::kFrameHeaderBytes + front.payload.size()) {
      return Status::Ok();  // the socket is full; the connection thread goes on when it has room
    }
    m_front_offset = 0;
    std::size_t capacity = front.payload.capacity();
    // The payload is kept as the spare only if its capacity is within the recycling bounds, is
    // larger than the current spare's, and the budget can cover it. The old spare's charge is then
    // returned.
    if (capacity >= wire::kMinRecycledBytes && capacity <= wire::kMaxRecycledBytes &&
        capacity > m_spare.capacity() && m_budget.TryTake(capacity)) {
      m_budget.Give(m_spare.capacity());
      m_spare = std::move(front.payload);
    }
    m_frames.pop_front();
  }
  return Status::Ok();
}

std::vector<std::uint8_t> SendQueue::TakeSpare() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The spare's charge leaves the budget together with the buffer.
  m_budget.Give(m_spare.capacity());
  return std::move(m_spare);
}

void SendQueue::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_budget.Give(m_pending_bytes + m_spare.capacity());
  std::vector<std::uint8_t>().swap(m_spare);
  m_pending_bytes = 0;
  m_frames.clear();
  m_front_offset = 0;
}

std::size_t SendQueue::pending_bytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending_bytes;
}

std::int64_t SendQueue::waiting_since_micros() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waiting_since_micros;
}

}  // namespace plat
