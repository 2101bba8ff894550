// ByteBuffer collects the bytes of a login token before it is signed. Bytes go into a chain of
// blocks and are never moved once written, so appending costs the same however long the buffer
// is; a token fits the first block, and only GetString copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class ByteBuffer {
 public:
  // first_block_size: bytes of the first block; grow_block_size: bytes of every further block
  // (the token builder uses 20000 and 10000). Sizes below 1 are taken as 1.
  ByteBuffer(int first_block_size, int grow_block_size);
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer() = default;

  // Writes one byte. When it fills the current block, the next block is allocated at once.
  void AppendByte(char byte);
  // Every byte of s, NUL bytes included.
  void AppendString(const std::string& s);
  // The eight bytes of value, most significant first.
  void AppendInt64BE(std::int64_t value);

  // All bytes appended so far, in order.
  std::string GetString() const;
  // Frees every block; the buffer is then empty and can be used again.
  void FreeBlocks();

  // Blocks after the first one (for tests of the growth rule).
  int GetGrowBlockCount() const;

 private:
  std::size_t m_first_block_size;
  std::size_t m_grow_block_size;
  std::vector<std::unique_ptr<char[]>> m_blocks;  // first block, then the grown ones
  std::size_t m_used = 0;                          // bytes used in the last block
};

}  // namespace vexa
