#include "foundation/byte_buffer.h"

#include <cstring>

namespace vexa {
namespace {

std::size_t AtLeastOne(int size) { return size < 1 ? 1 : static_cast<std::size_t>(size); }

}  // namespace

ByteBuffer::ByteBuffer(int first_block_size, int grow_block_size)
    : m_first_block_size(AtLeastOne(first_block_size)),
      m_grow_block_size(AtLeastOne(grow_block_size)) {
  m_blocks.emplace_back(new char[m_first_block_size]);
}

void ByteBuffer::AppendByte(char byte) {
  if (m_blocks.empty()) {
    m_blocks.emplace_back(new char[m_first_block_size]);
    m_used = 0;
  }
  m_blocks.back()[m_used++] = byte;
  std::size_t capacity = m_blocks.size() == 1 ? m_first_block_size : m_grow_block_size;
  if (m_used == capacity) {
    m_blocks.emplace_back(new char[m_grow_block_size]);
    m_used = 0;
  }
}

void ByteBuffer::AppendString(const std::string& s) {
  for (char c : s) {
    AppendByte(c);
  }
}

void ByteBuffer::AppendInt64BE(std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) {
    AppendByte(static_cast<char>(bits >> shift & 0xFF));
  }
}

std::string ByteBuffer::GetString() const {
  if (m_blocks.empty()) {
    return std::string();
  }
  std::size_t grown = m_blocks.size() - 1;
  std::size_t length =
      grown == 0 ? m_used : m_first_block_size + (grown - 1) * m_grow_block_size + m_used;
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < m_blocks.size(); ++i) {
    bool last = i + 1 == m_blocks.size();
    std::size_t size = last ? m_used : (i == 0 ? m_first_block_size : m_grow_block_size);
    out.append(m_blocks[i].get(), size);
  }
  return out;
}

void ByteBuffer::FreeBlocks() {
  m_blocks.clear();
  m_used = 0;
}

int ByteBuffer::GetGrowBlockCount() const {
  return m_blocks.empty() ? 0 : static_cast<int>(m_blocks.size() - 1);
}

}  // namespace vexa
