// Frame cutting and scalar encoding for local-server calls.
#include "platform/com/local/wire.h"

#include <cstring>

namespace plat {
namespace wire {

bool IsKnownKind(std::uint16_t kind) {
  return kind >= static_cast<std::uint16_t>(MessageKind::CreateInstance) &&
         kind <= static_cast<std::uint16_t>(MessageKind::InvokeReply);
}

std::vector<std::uint8_t> EncodeFrame(MessageKind kind, const std::vector<std::uint8_t>& payload) {
  ByteWriter writer;
  writer.U32(static_cast<std::uint32_t>(payload.size()));
  writer.U16(static_cast<std::uint16_t>(kind));
  writer.U16(0);
  writer.Bytes(payload.data(), payload.size());
  return std::move(writer.bytes());
}

void FrameAssembler::Append(const std::uint8_t* data, std::size_t n) {
  if (!m_failure.ok()) {
    return;
  }
  // Drop consumed bytes before growing, so a long-lived connection does not keep every frame.
  if (m_start > 0 && m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  } else if (m_start > 64 * 1024) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
    m_start = 0;
  }
  m_buffer.insert(m_buffer.end(), data, data + n);
}

Result<Frame> FrameAssembler::Next() {
  if (!m_failure.ok()) {
    return m_failure;
  }
  if (pending_bytes() < kFrameHeaderBytes) {
    return Status::Error(kErrorMoreData, "frame header incomplete");
  }
  ByteReader header(m_buffer.data() + m_start, kFrameHeaderBytes);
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
    return m_failure;
  }
  if (pending_bytes() - kFrameHeaderBytes < length) {
    return Status::Error(kErrorMoreData, "frame payload incomplete");
  }
  Frame frame;
  frame.kind = static_cast<MessageKind>(kind);
  const std::uint8_t* begin = m_buffer.data() + m_start + kFrameHeaderBytes;
  frame.payload.assign(begin, begin + length);
  m_start += kFrameHeaderBytes + length;
  return frame;
}

void ByteWriter::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  U8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  U16(static_cast<std::uint16_t>(v >> 16));
}

void ByteWriter::U64(std::uint64_t v) {
  U32(static_cast<std::uint32_t>(v));
  U32(static_cast<std::uint32_t>(v >> 32));
}

void ByteWriter::Bytes(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), p, p + n);
}

std::uint8_t ByteReader::U8() {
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
  if (!CanRead(n, 1)) {
    return false;
  }
  if (n > 0) {
    std::memcpy(out, m_data + m_offset, n);
  }
  m_offset += n;
  return true;
}

bool ByteReader::CanRead(std::uint64_t count, std::size_t item_bytes) {
  if (!m_ok) {
    return false;
  }
  if (item_bytes != 0 && count > remaining() / item_bytes) {
    m_ok = false;
  }
  return m_ok;
}

}  // namespace wire
}  // namespace plat
