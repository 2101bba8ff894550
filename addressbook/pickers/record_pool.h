// The records a picker keeps for the life of its dialog, allocated in blocks that double in size
// rather than one by one: a department of 50,000 users costs a few allocations instead of 50,000,
// and ending the dialog frees a few blocks. A level read at once is kept as it was read, in the
// vector the reader filled, so its records are neither moved nor copied again. A record never
// moves once added, so tree items can point at it; records are only ever freed all together.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace addressbook {

template <typename Record>
class RecordPool {
 public:
  Record* Add(Record&& record) { return Emplace(std::move(record)); }
  // A copy made in its place in the pool.
  Record* Add(const Record& record) { return Emplace(record); }

  // Takes every record of records where it stands; returns the first (null for none), the
  // others following it.
  Record* AddAll(std::vector<Record>&& records) {
    if (records.empty()) {
      return nullptr;
    }
    m_size += records.size();
    m_blocks.push_back(std::move(records));
    return m_blocks.back().data();
  }

  void Clear() {
    m_blocks.clear();
    m_block_size = 0;
    m_size = 0;
  }

  std::size_t size() const { return m_size; }

 private:
  template <typename Source>
  Record* Emplace(Source&& record) {
    // A block never grows past the room it was made with, so its records stay where they are.
    if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
      m_block_size = m_block_size == 0 ? kFirstBlock : m_block_size * 2;
      m_blocks.emplace_back().reserve(m_block_size);
    }
    ++m_size;
    return &m_blocks.back().emplace_back(std::forward<Source>(record));
  }

  static constexpr std::size_t kFirstBlock = 16;

  std::vector<std::vector<Record>> m_blocks;
  std::size_t m_block_size = 0;  // the room of the last block this pool made itself
  std::size_t m_size = 0;
};

}  // namespace addressbook
