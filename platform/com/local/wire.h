// The byte format of calls to a local server: frames of a fixed header (payload length and
// message kind) followed by a payload written with ByteWriter and read back with ByteReader. Every
// length that comes from the peer is checked against what is left before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/status.h"
#include "platform/com/local/byte_budget.h"

namespace plat {
namespace wire {

// Header: payload length (u32, little-endian), message kind (u16), reserved (u16, zero).
constexpr std::size_t kFrameHeaderBytes = 8;
// A frame larger than this is refused: no argument list of the suite comes near it, and a peer
// that announces more is broken or hostile.
constexpr std::uint32_t kMaxFramePayloadBytes = 16u * 1024u * 1024u;
// Payload buffers between these sizes are kept for reuse (FrameAssembler::Recycle, the proxy's
// request, a server connection's reply): one of each per connection, up to the largest frame.
// Memory freed after every call is handed back to the system by the C library and faulted in
// again by the next, which costs far more than the copying; keeping the call buffers of a
// connection avoids that without changing the allocator's settings for the whole process (a
// control library must not retune its host's heap).
constexpr std::size_t kMinRecycledBytes = 4 * 1024;
constexpr std::size_t kMaxRecycledBytes = kFrameHeaderBytes + kMaxFramePayloadBytes;

enum class MessageKind : std::uint16_t {
  CreateInstance = 1,       // client -> server: CLSID, IID
  CreateInstanceReply = 2,  // server -> client: HRESULT
  Invoke = 3,               // client -> server: one IDispatch call and its arguments
  InvokeReply = 4,          // server -> client: HRESULT, result, [out] and [in,out] values
};

bool IsKnownKind(std::uint16_t kind);

struct Frame {
  MessageKind kind = MessageKind::CreateInstance;
  std::vector<std::uint8_t> payload;
};

// The header and payload of one frame, ready to send.
std::vector<std::uint8_t> EncodeFrame(MessageKind kind, const std::vector<std::uint8_t>& payload);

// The header of a frame whose payload has payload_bytes, written into header.
void EncodeFrameHeader(MessageKind kind, std::size_t payload_bytes,
                       std::uint8_t (&header)[kFrameHeaderBytes]);

// Collects bytes as they arrive and cuts them into frames. A partial frame is kept until the rest
// arrives. A payload's buffer grows with the bytes that arrive, never to the size its header
// announces before they are there: its memory stays within twice what the peer has sent, plus one
// kept buffer. Once a payload has shown some length, a reader may fill it straight from the
// socket (PayloadTail, CommitPayload). After an error (unknown kind, reserved bits set, oversized
// length) the assembler stays failed: the stream can no longer be trusted, so the caller closes
// the connection. Frames already whole before the error are still handed out first.
class FrameAssembler {
 public:
  // budget: when set, the payload bytes received and the kept buffer are charged to it, and
  // given back for what the assembler still holds when it ends or is discarded; a frame handed
  // out by Next() stays charged until its receiver gives it back (its payload's size).
  explicit FrameAssembler(ConnectionBudget* budget = nullptr) : m_budget(budget) {}
  ~FrameAssembler();
  FrameAssembler(const FrameAssembler&) = delete;
  FrameAssembler& operator=(const FrameAssembler&) = delete;

  void Append(const std::uint8_t* data, std::size_t n);
  // Where the payload being read continues and how many bytes may be written there now (*room);
  // null when no payload is being read, or when it has not yet earned a buffer of its own (then
  // bytes go through Append).
  std::uint8_t* PayloadTail(std::size_t* room);
  // Records n bytes written at PayloadTail(). Requires: n <= *room.
  void CommitPayload(std::size_t n);
  // Bytes the payload being read still lacks (0 when none is being read).
  std::size_t PayloadMissing() const;
  // Gives a payload buffer back for a later long frame, so that long frames reuse memory instead
  // of each touching fresh pages. Kept only up to kMaxRecycledBytes and, with a budget, while the
  // budget has room for it. Thread-safe (the apartment gives back what the connection read).
  void Recycle(std::vector<std::uint8_t> buffer);
  // Frees and gives back everything held (partial frame, whole frames not yet handed out, kept
  // buffer) and fails the stream: its connection is being dropped.
  void Discard();
  // A whole frame when one is buffered; kErrorMoreData when more bytes are needed;
  // kErrorInvalidData for a malformed header (from then on every call fails).
  Result<Frame> Next();
  // Bytes held that do not yet make a whole frame.
  std::size_t pending_bytes() const { return m_header_filled + m_payload_filled; }
  // Frames made whole so far: a reader tells from it that a new frame has begun.
  std::uint64_t frames_finished() const { return m_frames_finished; }
  bool failed() const { return !m_failure.ok(); }

 private:
  void StartPayload();
  void FinishFrame();

  ConnectionBudget* m_budget;
  std::uint8_t m_header[kFrameHeaderBytes] = {};
  std::size_t m_header_filled = 0;
  bool m_in_payload = false;
  Frame m_current;
  std::size_t m_payload_length = 0;  // announced by the header of the frame being read
  std::size_t m_payload_filled = 0;
  std::uint64_t m_frames_finished = 0;
  std::deque<Frame> m_ready;
  Status m_failure;
  std::mutex m_spare_mutex;  // guards m_spare
  std::vector<std::uint8_t> m_spare;
};

// Bytes a payload takes from where they lie instead of holding a copy: they belong at offset
// `at` of the payload's own bytes, before the byte that stands there. A frame is sent gathered
// from its own bytes and these runs, so a long text is not copied into the frame first.
struct ExternalRun {
  std::size_t at;
  const std::uint8_t* data;
  std::size_t size;
};
// UTF-16 texts of at least this many bytes are lent as runs by a writer that takes runs.
constexpr std::size_t kMinLentBytes = 16 * 1024;

// Appends little-endian scalars and counted byte strings to a payload.
class ByteWriter {
 public:
  ByteWriter() = default;
  // Writes into buffer's memory (its content is dropped), so a caller can reuse one buffer.
  // runs: when set, long UTF-16 texts are not copied but recorded there (its content is dropped
  // too); what they point at must then stay unchanged until the payload is sent.
  explicit ByteWriter(std::vector<std::uint8_t> buffer,
                      std::vector<ExternalRun>* runs = nullptr)
      : m_bytes(std::move(buffer)), m_runs(runs) {
    m_bytes.clear();
    if (m_runs != nullptr) {
      m_runs->clear();
    }
  }
  void U8(std::uint8_t v) { m_bytes.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void Bytes(const void* data, std::size_t n);
  // count UTF-16 units, each as a little-endian u16.
  void Units(const char16_t* units, std::size_t count);
  std::vector<std::uint8_t>& bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::vector<ExternalRun>* m_runs = nullptr;
};

// The payload's bytes with its runs in place: what the peer receives.
std::size_t GatheredSize(const std::vector<std::uint8_t>& bytes,
                         const std::vector<ExternalRun>& runs);

// Reads what ByteWriter wrote. A read past the end sets a sticky failure and yields zeros, so a
// decoder checks ok() once at the end, or before it uses a count to size anything.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t n) : m_data(data), m_size(n) {}
  explicit ByteReader(const std::vector<std::uint8_t>& bytes)
      : ByteReader(bytes.data(), bytes.size()) {}

  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::uint64_t U64();
  // Copies n bytes out; fails (and copies nothing) when fewer remain.
  bool Bytes(void* out, std::size_t n);
  // Reads count UTF-16 units written by ByteWriter::Units; fails (and reads nothing) when fewer
  // remain.
  bool Units(char16_t* out, std::size_t count);
  // The next n bytes where they are, or null (and a failed reader) when fewer remain.
  const std::uint8_t* Take(std::size_t n);
  // Whether count items of item_bytes each can still be read; fails the reader when not. Call it
  // before sizing a container from a count that came off the wire.
  bool CanRead(std::uint64_t count, std::size_t item_bytes);

  bool ok() const { return m_ok; }
  bool at_end() const { return m_offset == m_size; }
  std::size_t remaining() const { return m_size - m_offset; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_offset = 0;
  bool m_ok = true;
};

}  // namespace wire
}  // namespace plat
