// The raw response headers of one HTTP response, as the server sent them, taken apart: the
// status line and each field in order. Hostile input (binary bytes, no colon, folded or
// endless lines) gives fewer fields, never a failure.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace plat {

struct HttpHeaders {
  int status_code = 0;  // 0: no readable status line
  std::vector<std::pair<std::string, std::string>> fields;  // name as sent, value trimmed

  // The value of the first field named name (compared without regard to case), or "".
  std::string Get(const std::string& name) const;
  // Every value of the fields named name, in order.
  std::vector<std::string> GetAll(const std::string& name) const;
};

// Parses the header block of one response (lines ending "\r\n" or "\n"; a blank line ends it).
HttpHeaders ParseHttpHeaders(const std::string& raw);

}  // namespace plat
