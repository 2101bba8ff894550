// An upload body sent as it is read: the multipart head, the bytes of one file read as they go
// out, and the tail. A large attachment is never held whole in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/file_system.h"
#include "platform/inet/http_transfer.h"

namespace dorvik {

class MultipartBody {
 public:
  // file may be null (a body of head and tail only); file_size is what the head announced.
  MultipartBody(std::string head, std::unique_ptr<plat::File> file, std::uint64_t file_size,
                std::string tail);
  MultipartBody(const MultipartBody&) = delete;
  MultipartBody& operator=(const MultipartBody&) = delete;

  // Valid while this object lives. A file that ends before file_size fails the read.
  const plat::HttpBodySource& source() const { return m_source; }

 private:
  bool Read(char* buffer, std::size_t capacity, std::size_t* produced);

  std::string m_head;
  std::unique_ptr<plat::File> m_file;
  std::uint64_t m_file_size;
  std::string m_tail;
  std::uint64_t m_offset = 0;  // into the whole body
  plat::HttpBodySource m_source;
};

}  // namespace dorvik
