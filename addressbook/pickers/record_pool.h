// The records a picker keeps for the life of its dialog, allocated in blocks that double in size
// rather than one by one: a department of 50,000 users costs a few allocations instead of 50,000,
// and ending the dialog frees a few blocks. A record never moves once added, so tree items can
// point at it; records are only ever freed all together.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace addressbook {

template <typename Record>
class RecordPool {
 public:
  Record* Add(Record&& record) {
    if (m_blocks.empty() || m_used == m_block_size) {
      m_block_size = m_blocks.empty() ? kFirstBlock : m_block_size * 2;
      m_blocks.push_back(std::make_unique<Record[]>(m_block_size));
      m_used = 0;
    }
    Record* slot = &m_blocks.back()[m_used++];
    *slot = std::move(record);
    ++m_size;
    return slot;
  }

  void Clear() {
    m_blocks.clear();
    m_used = 0;
    m_size = 0;
  }

  std::size_t size() const { return m_size; }

 private:
  static constexpr std::size_t kFirstBlock = 16;

  std::vector<std::unique_ptr<Record[]>> m_blocks;
  std::size_t m_block_size = 0;
  std::size_t m_used = 0;  // slots taken in the last block
  std::size_t m_size = 0;
};

}  // namespace addressbook
