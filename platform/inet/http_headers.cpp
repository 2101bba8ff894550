// Splitting a raw response header block into its status code and fields.
#include "platform/inet/http_headers.h"

#include <strings.h>
#include "platform/inet/inet_text.h"

namespace plat {
namespace {

int ParseStatusLine(const std::string& line) {
  // "HTTP/1.1 200 OK": three digits after the first blank.
  if (line.compare(0, 5, "HTTP/") != 0) {
    return 0;
  }
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos || line.size() < blank + 4) {
    return 0;
  }
  int code = 0;
  for (std::size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') {
      return 0;
    }
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > blank + 4 && line[blank + 4] != ' ') {
    return 0;
  }
  return code;
}

}  // namespace

std::string HttpHeaders::Get(const std::string& name) const {
  for (const auto& field : fields) {
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) {
      return field.second;
    }
  }
  return "";
}

std::vector<std::string> HttpHeaders::GetAll(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& field : fields) {
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) {
      values.push_back(field.second);
    }
  }
  return values;
}

HttpHeaders ParseHttpHeaders(const std::string& raw) {
  HttpHeaders headers;
  std::size_t pos = 0;
  bool first = true;
  while (pos < raw.size()) {
    std::size_t end = raw.find('\n', pos);
    std::string line = raw.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? raw.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (first) {
      headers.status_code = ParseStatusLine(line);
      first = false;
      continue;
    }
    if (line.empty()) {
      break;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t' ||
        line.find('\0') != std::string::npos) {
      continue;
    }
    headers.fields.emplace_back(line.substr(0, colon), detail::TrimBlanks(line.substr(colon + 1)));
  }
  return headers;
}

}  // namespace plat
