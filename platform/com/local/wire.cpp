// Frame cutting and scalar encoding for local-server calls.
#include "platform/com/local/wire.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace wire {
namespace {

// UTF-16 units go over the wire little-endian; on such a host they are copied as they are.
constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

// A kind is known when its code lies in the closed range from CreateInstance to InvokeReply;
// StartPayload fails the connection on any code outside it.
bool IsKnownKind(std::uint16_t kind) {
  return kind >= static_cast<std::uint16_t>(MessageKind::CreateInstance) &&
         kind <= static_cast<std::uint16_t>(MessageKind::InvokeReply);
}

// The header is the payload length as four little-endian bytes, the kind as two little-endian
// bytes, then two zero bytes that StartPayload requires to stay zero; a 300-byte payload starts 2C
// 01 00 00.
void EncodeFrameHeader(MessageKind kind, std::size_t payload_bytes,
                       std::uint8_t (&header)[kFrameHeaderBytes]) {
  auto length = static_cast<std::uint32_t>(payload_bytes);
  auto code = static_cast<std::uint16_t>(kind);
  const std::uint8_t bytes[kFrameHeaderBytes] = {
      static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
      static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24),
      static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8), 0, 0};
  std::memcpy(header, bytes, sizeof(bytes));
}

std::vector<std::uint8_t> EncodeFrame(MessageKind kind, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> frame(kFrameHeaderBytes + payload.size());
  std::uint8_t header[kFrameHeaderBytes];
  EncodeFrameHeader(kind, payload.size(), header);
  std::memcpy(frame.data(), header, kFrameHeaderBytes);
  // Skips the copy for an empty payload, whose data() may be null.
  if (!payload.empty()) {
    std::memcpy(frame.data() + kFrameHeaderBytes, payload.data(), payload.size());
  }
  return frame;
}

FrameAssembler::~FrameAssembler() { Discard(); }

// Gives back everything this assembler charged: payload bytes committed to the frame in progress,
// every ready frame, and the spare buffer's full capacity; afterwards Next reports the stored
// failure, or end of connection if there was none.
void FrameAssembler::Discard() {
  std::size_t held = m_payload_filled;
  for (const Frame& frame : m_ready) {
    held += frame.payload.size();
  }
  m_ready.clear();
  m_current = Frame{};
  m_in_payload = false;
  m_header_filled = 0;
  m_payload_filled = 0;
  m_payload_length = 0;
  {
    std::lock_guard<std::mutex> lock(m_spare_mutex);
    held += m_spare.capacity();
    std::vector<std::uint8_t>().swap(m_spare);
  }
  if (m_budget != nullptr) {
    m_budget->Give(held);
  }
  if (m_failure.ok()) {
    m_failure = Status::Error(kErrorHandleEof, "connection dropped");
  }
}

// Fills the header first, then the payload, looping so one buffer may carry the end of a frame and
// the start of the next; it stops at the first failure and leaves the rest unread.
void FrameAssembler::Append(const std::uint8_t* data, std::size_t n) {
  while (n > 0 && m_failure.ok()) {
    if (!m_in_payload) {
      std::size_t take = std::min(n, kFrameHeaderBytes - m_header_filled);
      std::memcpy(m_header + m_header_filled, data, take);
      m_header_filled += take;
      data += take;
      n -= take;
      if (m_header_filled == kFrameHeaderBytes) {
        StartPayload();
      }
      continue;
    }
    // Bounded by what the frame still lacks, so bytes past its end stay for the next header.
    std::size_t take = std::min(n, m_payload_length - m_payload_filled);
    if (m_current.payload.size() < m_payload_filled + take) {
      m_current.payload.resize(m_payload_filled + take);
    }
    std::memcpy(m_current.payload.data() + m_payload_filled, data, take);
    CommitPayload(take);
    data += take;
    n -= take;
  }
}

// Checks length, kind and reserved bits in that order, and the first check that fails is the error
// kept.
void FrameAssembler::StartPayload() {
  ByteReader header(m_header, kFrameHeaderBytes);
  std::uint32_t length = header.U32();
  std::uint16_t kind = header.U16();
  std::uint16_t reserved = header.U16();
  if (length > kMaxFramePayloadBytes) {
    m_failure = Status::Error(kErrorInvalidData,
                              "frame of " + std::to_string(length) + " bytes exceeds the limit");
  } else if (!IsKnownKind(kind)) {
    m_failure = Status::Error(kErrorInvalidData, "frame of unknown kind " + std::to_string(kind));
  } else if (reserved != 0) {
    m_failure = Status::Error(kErrorInvalidData, "frame with reserved bits set");
  }
  if (!m_failure.ok()) {
    return;
  }
  m_current.kind = static_cast<MessageKind>(kind);
  m_payload_length = length;
  m_payload_filled = 0;
  m_in_payload = true;
  // Only frames of at least kMinRecycledBytes reuse the spare, and only when it already has room
  // for the whole payload.
  if (length >= kMinRecycledBytes) {
    std::lock_guard<std::mutex> lock(m_spare_mutex);
    if (m_spare.capacity() >= length) {
      // The kept buffer was charged as such; from now on the bytes that arrive in it are.
      if (m_budget != nullptr) {
        m_budget->Give(m_spare.capacity());
      }
      m_current.payload.swap(m_spare);
      // A recycled buffer keeps its old size, so shrinking it to this frame writes nothing.
      m_current.payload.resize(length);
    }
  }
  // No payload bytes will arrive to reach CommitPayload, so an empty frame is finished here.
  if (length == 0) {
    FinishFrame();
  }
}

// Lets a reader write straight into the payload buffer. Room is zero when no payload is expected,
// after a failure, or while a full buffer holds fewer than kMinRecycledBytes. With 40 000 of a 100
// 000-byte frame arrived (and at least kMinRecycledBytes), the buffer grows to 80 000, then 100
// 000.
std::uint8_t* FrameAssembler::PayloadTail(std::size_t* room) {
  *room = 0;
  if (!m_in_payload || !m_failure.ok()) {
    return nullptr;
  }
  if (m_current.payload.size() == m_payload_filled) {
    // A buffer grows ahead of the bytes only once the peer has sent a good part of the frame,
    // and then to at most twice what it has sent.
    if (m_payload_filled < kMinRecycledBytes) {
      return nullptr;
    }
    m_current.payload.resize(std::min(m_payload_length, 2 * m_payload_filled));
  }
  *room = m_current.payload.size() - m_payload_filled;
  return m_current.payload.data() + m_payload_filled;
}

// Only committed bytes are charged, never capacity grown ahead of them.
void FrameAssembler::CommitPayload(std::size_t n) {
  m_payload_filled += n;
  if (m_budget != nullptr) {
    m_budget->Take(n);
  }
  if (m_payload_filled == m_payload_length) {
    FinishFrame();
  }
}

std::size_t FrameAssembler::PayloadMissing() const {
  return m_in_payload ? m_payload_length - m_payload_filled : 0;
}

// Resets to read a header again and counts the frame, so the count tells a frame that began after
// another ended apart from one still arriving.
void FrameAssembler::FinishFrame() {
  m_ready.push_back(std::move(m_current));
  m_current = Frame{};
  m_in_payload = false;
  m_header_filled = 0;
  m_payload_filled = 0;
  m_payload_length = 0;
  ++m_frames_finished;
}

// Keeps only a buffer inside the recycled range and bigger than the current spare. Its whole
// capacity is charged first; if the budget refuses, the buffer is freed. The old spare's charge is
// then given back.
void FrameAssembler::Recycle(std::vector<std::uint8_t> buffer) {
  std::size_t capacity = buffer.capacity();
  if (capacity < kMinRecycledBytes || capacity > kMaxRecycledBytes) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_spare_mutex);
  if (capacity <= m_spare.capacity()) {
    return;
  }
  if (m_budget != nullptr && !m_budget->TryTake(capacity)) {
    return;
  }
  if (m_budget != nullptr) {
    m_budget->Give(m_spare.capacity());
  }
  m_spare = std::move(buffer);
}

// Ready frames go out before any failure, so requests completed before a bad header are still
// served; kErrorMoreData means wait, and the server's Pump does not count it as an error.
Result<Frame> FrameAssembler::Next() {
  if (!m_ready.empty()) {
    Frame frame = std::move(m_ready.front());
    m_ready.pop_front();
    return frame;
  }
  if (!m_failure.ok()) {
    return m_failure;
  }
  return Status::Error(kErrorMoreData, m_in_payload ? "frame payload incomplete"
                                                    : "frame header incomplete");
}

void ByteWriter::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  U8(static_cast<std::uint8_t>(v >> 8));
}

// Little-endian by composition: U32(0x11223344) writes 44 33 22 11.
void ByteWriter::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  U16(static_cast<std::uint16_t>(v >> 16));
}

void ByteWriter::U64(std::uint64_t v) {
  U32(static_cast<std::uint32_t>(v));
  U32(static_cast<std::uint32_t>(v >> 32));
}

void ByteWriter::Bytes(const void* data, std::size_t n) {
  if (n == 0) {
    return;
  }
  std::size_t size = m_bytes.size();
  // With capacity 100, size 90 and n 50, reserves max(200, 396) = 396.
  if (size + n > m_bytes.capacity()) {
    // Room for the small fields that follow a long string, so they do not copy it again.
    m_bytes.reserve(std::max(2 * m_bytes.capacity(), size + n + 256));
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + n);
}

void ByteWriter::Units(const char16_t* units, std::size_t count) {
  // On a little-endian host with a run list, long strings are recorded by position and address
  // instead of copied; the caller's units must stay alive until the runs are gathered.
  if (kHostIsLittleEndian && m_runs != nullptr && count * sizeof(char16_t) >= kMinLentBytes) {
    m_runs->push_back(ExternalRun{m_bytes.size(), reinterpret_cast<const std::uint8_t*>(units),
                                  count * sizeof(char16_t)});
    return;
  }
  if (kHostIsLittleEndian) {
    Bytes(units, count * sizeof(char16_t));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    U16(static_cast<std::uint16_t>(units[i]));
  }
}

// The size once every external run is spliced in at its offset.
std::size_t GatheredSize(const std::vector<std::uint8_t>& bytes,
                         const std::vector<ExternalRun>& runs) {
  std::size_t size = bytes.size();
  for (const ExternalRun& run : runs) {
    size += run.size;
  }
  return size;
}

std::uint8_t ByteReader::U8() {
  // Failure is sticky: once a read runs out, m_ok stays false and every later read returns 0.
  if (!m_ok || m_offset >= m_size) {
    m_ok = false;
    return 0;
  }
  return m_data[m_offset++];
}

std::uint16_t ByteReader::U16() {
  std::uint16_t low = U8();
  std::uint16_t high = U8();
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ByteReader::U32() {
  std::uint32_t low = U16();
  std::uint32_t high = U16();
  return low | (high << 16);
}

std::uint64_t ByteReader::U64() {
  std::uint64_t low = U32();
  std::uint64_t high = U32();
  return low | (high << 32);
}

bool ByteReader::Bytes(void* out, std::size_t n) {
  // All or nothing: on a short read out is untouched and the offset stays.
  if (!CanRead(n, 1)) {
    return false;
  }
  if (n > 0) {
    std::memcpy(out, m_data + m_offset, n);
  }
  m_offset += n;
  return true;
}

bool ByteReader::Units(char16_t* out, std::size_t count) {
  // Checked per unit, so a huge count cannot overflow count * 2 before the check.
  if (!CanRead(count, sizeof(char16_t))) {
    return false;
  }
  if (kHostIsLittleEndian) {
    return Bytes(out, count * sizeof(char16_t));
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<char16_t>(U16());
  }
  return true;
}

// The pointer is into the reader's data, not a copy, and lives only as long as that data.
const std::uint8_t* ByteReader::Take(std::size_t n) {
  if (!CanRead(n, 1)) {
    return nullptr;
  }
  const std::uint8_t* at = m_data + m_offset;
  m_offset += n;
  return at;
}

bool ByteReader::CanRead(std::uint64_t count, std::size_t item_bytes) {
  if (!m_ok) {
    return false;
  }
  // Dividing the remainder avoids overflow: a count near 2^63 with 2-byte items would wrap if
  // multiplied. An item size of zero always passes.
  if (item_bytes != 0 && count > remaining() / item_bytes) {
    m_ok = false;
  }
  return m_ok;
}

}  // namespace wire
}  // namespace plat
