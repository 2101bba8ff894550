// Building the requests of a transfer: the object escaped as WinInet sends it, the method and
// body of each hop, and the caller's header lines without what libcurl would add on its own.
#include "platform/inet/transfer_request_internal.h"

#include <strings.h>

#include <cstdio>

#include "platform/inet/inet_text.h"

namespace plat {
namespace detail {
namespace {

// The object as it goes on the request line: a leading "/", and blanks, control and non-ASCII
// bytes and "#" percent-escaped.
std::string EscapeObject(const std::string& object) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped = object.empty() || object[0] != '/' ? "/" : "";
  for (char c : object) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '#') {
      escaped += '%';
      escaped += kHex[u >> 4];
      escaped += kHex[u & 15];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool HasHeader(const std::string& headers, const char* name) {
  std::size_t length = std::char_traits<char>::length(name);
  std::size_t pos = 0;
  while (pos < headers.size()) {
    if (strncasecmp(headers.c_str() + pos, name, length) == 0 &&
        pos + length < headers.size() && headers[pos + length] == ':') {
      return true;
    }
    std::size_t end = headers.find('\n', pos);
    if (end == std::string::npos) {
      break;
    }
    pos = end + 1;
  }
  return false;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n", 0) != std::string::npos || text.find('\0') != std::string::npos;
}

std::size_t OnReadBody(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* source = static_cast<const HttpBodySource*>(user);
  std::size_t produced = 0;
  try {
    if (!source->read(buffer, size * count, &produced)) {
      return CURL_READFUNC_ABORT;
    }
  } catch (...) {
    return CURL_READFUNC_ABORT;
  }
  return produced;
}

int OnSeekBody(void* user, curl_off_t offset, int origin) {
  auto* source = static_cast<const HttpBodySource*>(user);
  try {
    return offset == 0 && origin == SEEK_SET && source->rewind && source->rewind()
               ? CURL_SEEKFUNC_OK
               : CURL_SEEKFUNC_CANTSEEK;
  } catch (...) {
    return CURL_SEEKFUNC_FAIL;
  }
}

}  // namespace

bool FirstHop(const HttpTransferRequest& request, Hop* hop) {
  std::string scheme = request.secure ? "https" : "http";
  hop->method = request.method;
  hop->url_text = scheme + "://" + request.host + ":" + std::to_string(request.port) +
                  EscapeObject(request.object);
  Result<Url> checked = ParseUrl(hop->url_text);
  if (!checked.ok() || HasLineBreak(request.method) || request.method.empty() ||
      HasLineBreak(request.user_agent) || HasLineBreak(request.proxy_name)) {
    return false;
  }
  hop->url = checked.value();
  return true;
}

bool SameOrigin(const Url& a, const Url& b) {
  return a.secure == b.secure && a.port == b.port &&
         detail::LowerAscii(a.host) == detail::LowerAscii(b.host);
}

Hop NextHop(const Hop& hop, long status, const std::string& location, const Url& location_url) {
  Hop next;
  next.url_text = location;
  next.url = location_url;
  next.method = hop.method;
  next.with_body = hop.with_body;
  if ((status == 303 && hop.method != "HEAD") ||
      ((status == 301 || status == 302) && hop.method == "POST")) {
    next.method = "GET";
    next.with_body = false;
  }
  return next;
}

void ApplyMethod(CurlOptions& options, const HttpTransferRequest& request, const Hop& hop) {
  static const char kEmpty[] = "";
  options.Set(CURLOPT_CUSTOMREQUEST, nullptr);
  const HttpBodySource* source = hop.with_body ? request.body_source : nullptr;
  bool body = source != nullptr ||
              (hop.with_body && request.body != nullptr && request.body_size_bytes > 0);
  if (hop.method == "HEAD") {
    options.Set(CURLOPT_NOBODY, 1L);
  } else if (hop.method == "GET" && !body) {
    options.Set(CURLOPT_HTTPGET, 1L);
  } else {
    options.Set(CURLOPT_POST, 1L);
    if (source != nullptr) {
      options.Set(CURLOPT_POSTFIELDS, nullptr);
      options.Set(CURLOPT_READFUNCTION, &OnReadBody);
      options.Set(CURLOPT_READDATA, source);
      options.Set(CURLOPT_SEEKFUNCTION, &OnSeekBody);
      options.Set(CURLOPT_SEEKDATA, source);
      options.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(source->size_bytes));
    } else {
      options.Set(CURLOPT_POSTFIELDS, body ? request.body : kEmpty);
      options.Set(CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body ? request.body_size_bytes : 0));
    }
    if (hop.method != "POST") {
      options.Set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
  }
}

bool BuildHeaderList(const HttpTransferRequest& request, const Hop& hop, bool same_origin,
                     CurlHeaderList* header_list) {
  header_list->reset();
  auto add_header = [header_list](const std::string& line) {
    header_list->reset(curl_slist_append(header_list->release(), line.c_str()));
  };
  std::size_t pos = 0;
  while (pos < request.headers.size()) {
    std::size_t end = request.headers.find('\n', pos);
    std::string line =
        request.headers.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? request.headers.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos) {
      return false;
    }
    if (!same_origin && (HasHeader(line, "Authorization") || HasHeader(line, "Cookie"))) {
      continue;
    }
    if (!line.empty() && line.back() == ':') {
      line.back() = ';';  // libcurl's spelling of a header sent with an empty value
    }
    if (!line.empty()) {
      add_header(line);
    }
  }
  if (!HasHeader(request.headers, "Accept")) {
    add_header("Accept:");
  }
  add_header("Expect:");
  if (hop.method != "HEAD" && !HasHeader(request.headers, "Content-Type")) {
    add_header("Content-Type:");
  }
  return true;
}

}  // namespace detail
}  // namespace plat
