// Reading the three parts of an upload body in turn, from any offset.
#include "mailbutton/multipart_body.h"

#include <algorithm>
#include <cstring>

namespace dorvik {

// A null file counts as size 0, so only head and tail are announced; with a 100-byte head, a
// 5000-byte file and a 40-byte tail, size_bytes is 5140.
MultipartBody::MultipartBody(std::string head, std::unique_ptr<plat::File> file,
                             std::uint64_t file_size, std::string tail)
    : m_head(std::move(head)),
      m_file(std::move(file)),
      m_file_size(m_file ? file_size : 0),
      m_tail(std::move(tail)) {
  m_source.size_bytes = m_head.size() + m_file_size + m_tail.size();
  // Both callbacks capture this, which is why copying is deleted and the source dies with the
  // object; rewind lets the transfer send the body again from its first byte.
  m_source.read = [this](char* buffer, std::size_t capacity, std::size_t* produced) {
    return Read(buffer, capacity, produced);
  };
  m_source.rewind = [this] {
    m_offset = 0;
    return true;
  };
}

bool MultipartBody::Read(char* buffer, std::size_t capacity, std::size_t* produced) {
  *produced = 0;
  // One call may span parts: at offset 95 with a 100-byte head and capacity 20, five head bytes
  // are copied, then fifteen file bytes read from file offset 0. At the end it returns true with
  // *produced 0.
  while (*produced < capacity && m_offset < m_source.size_bytes) {
    char* out = buffer + *produced;
    std::size_t room = capacity - *produced;
    std::uint64_t file_end = m_head.size() + m_file_size;
    std::size_t got = 0;
    if (m_offset < m_head.size()) {
      got = std::min<std::size_t>(room, m_head.size() - m_offset);
      std::memcpy(out, m_head.data() + m_offset, got);
    } else if (m_offset < file_end) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, file_end - m_offset));
      plat::Result<std::size_t> read = m_file->ReadAt(m_offset - m_head.size(), out, want);
      if (!read.ok() || read.value() == 0) {
        return false;  // the file shrank or failed after its size was announced
      }
      got = read.value();
    } else {
      std::size_t at = static_cast<std::size_t>(m_offset - file_end);
      got = std::min<std::size_t>(room, m_tail.size() - at);
      std::memcpy(out, m_tail.data() + at, got);
    }
    m_offset += got;
    *produced += got;
  }
  return true;
}

}  // namespace dorvik
