// Page and script loading over the layer's transfer and file system.
#include "tools/pagehost/page_fetch.h"

#include <cctype>

#include "platform/machine/file_system.h"
#include "platform/inet/http_headers.h"
#include "platform/inet/http_transfer.h"
#include "platform/inet/url.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace pagehost {

namespace {

// The first request plus at most this many redirects are followed; one more redirect ends in "too
// many redirects".
constexpr int kMaxRedirects = 10;
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// A plain substring search in already lowered text, so charset="GB2312" matches through its quoted
// form; a space around the equals sign is not matched.
bool NamesGbk(const std::string& lower_text) {
  for (const char* name : {"charset=gbk", "charset=gb2312", "charset=gb18030",
                           "charset=\"gbk", "charset=\"gb2312", "charset=\"gb18030"}) {
    if (lower_text.find(name) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// GBK pages say so in their Content-Type or in a <meta> near the start.
std::string ToUtf8(const std::string& bytes, const std::string& content_type) {
  // Only the first 2048 bytes are searched for a meta charset; without a GBK name the bytes are
  // taken as UTF-8 unchanged.
  const std::string head = Lower(bytes.substr(0, 2048));
  if (NamesGbk(Lower(content_type)) || NamesGbk(head)) {
    return plat::GbkToUtf8(bytes);
  }
  return bytes;
}

int HexValue(char c) {
  if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
    return c - '0';
  }
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A % followed by two hex digits becomes that byte, so a%20b gives "a b"; a % without them is kept
// as written.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

FetchResult FetchFile(const PageUrl& url) {
  FetchResult result;
  result.url = url;
  plat::Machine& machine = plat::CurrentMachine();
  // file:///C:/dir/page.html names a drive of the machine; file:///dir/page.html the host's
  // "/", which is the machine's drive Z:.
  std::string path = PercentDecode(url.path);
  std::string host_path = path;
  // A path like /C:/dir/page.html becomes C:\dir\page.html, converted to GBK and resolved by the
  // machine; any other path is used on the host as it is.
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[1])) != 0 &&
      path[2] == ':') {
    std::string windows = path.substr(1);
    for (char& c : windows) {
      c = c == '/' ? '\\' : c;
    }
    auto resolved = machine.ResolvePath(plat::Utf8ToGbk(windows));
    if (!resolved.ok()) {
      result.error = resolved.status().ToString();
      return result;
    }
    host_path = *resolved;
  }
  auto info = machine.fs().Stat(host_path);
  // The size is checked before reading, so an oversized file is never loaded; a failed Stat is
  // left for ReadWholeFile to report.
  if (info.ok() && info->size_bytes > kMaxPageBytes) {
    result.error = "the file is larger than a page may be";
    return result;
  }
  auto bytes = plat::ReadWholeFile(machine.fs(), host_path);
  if (!bytes.ok()) {
    result.error = bytes.status().ToString();
    return result;
  }
  result.ok = true;
  result.status_code = 200;
  // A file has no Content-Type, so only a meta charset can make it GBK; status 200 stands for a
  // successful read.
  result.text = ToUtf8(*bytes, "");
  return result;
}

FetchResult FetchHttp(PageUrl url) {
  FetchResult result;
  // url changes with each redirect and result.url follows it, so the result names the address
  // finally fetched.
  for (int redirect = 0; redirect <= kMaxRedirects; ++redirect) {
    result.url = url;
    PageUrl without_fragment = url;
    // The fragment stays in result.url but is not sent.
    without_fragment.fragment.clear();
    auto parsed = plat::ParseUrl(without_fragment.Text());
    if (!parsed.ok()) {
      result.error = "not a usable address: " + url.Text();
      return result;
    }
    plat::HttpTransferRequest request;
    request.user_agent = kUserAgent;
    request.secure = parsed->secure;
    request.host = parsed->host;
    request.port = parsed->port;
    request.object = parsed->object;
    // Redirects are followed by this loop instead, so each hop is counted and checked for leaving
    // https.
    request.redirects = plat::Redirects::Refuse;
    std::string body;
    bool too_large = false;
    plat::HttpTransferResult transfer =
        plat::PerformHttpTransfer(request, [&](const char* data, std::size_t size) {
          // Checked before appending, so body never exceeds kMaxPageBytes; returning false stops
          // the transfer, and too_large is tested before the failure so the size message is the
          // one reported.
          if (body.size() + size > kMaxPageBytes) {
            too_large = true;
            return false;
          }
          body.append(data, size);
          return true;
        });
    if (too_large) {
      result.error = "the page is larger than a page may be";
      return result;
    }
    if (transfer.failure != plat::TransferFailure::None) {
      result.error = transfer.error_text + " (" + std::to_string(transfer.internet_error) + ")";
      return result;
    }
    result.status_code = transfer.status_code;
    const plat::HttpHeaders headers = plat::ParseHttpHeaders(transfer.raw_headers);
    const std::string location = headers.Get("Location");
    // A 3xx without Location falls through and ends as a failed fetch with its status.
    if (transfer.status_code >= 300 && transfer.status_code < 400 && !location.empty()) {
      auto next = ResolvePageUrl(url, location);
      // Location is resolved against the current address, so a relative one works; one that cannot
      // be resolved, or a move from https to another scheme, is refused.
      if (!next || (url.scheme == "https" && next->scheme != "https")) {
        result.error = "redirect refused: " + location;
        return result;
      }
      url = *next;
      continue;
    }
    result.text = ToUtf8(body, headers.Get("Content-Type"));
    // The body is kept in text even for a status outside 2xx.
    result.ok = transfer.status_code >= 200 && transfer.status_code < 300;
    if (!result.ok) {
      result.error = "HTTP status " + std::to_string(transfer.status_code);
    }
    return result;
  }
  result.error = "too many redirects";
  return result;
}

}  // namespace

FetchResult FetchPage(const PageUrl& url) {
  if (url.scheme == "file") {
    return FetchFile(url);
  }
  if (url.scheme == "http" || url.scheme == "https") {
    return FetchHttp(url);
  }
  FetchResult result;
  result.url = url;
  result.error = "the page host does not load " + url.scheme + " addresses";
  return result;
}

}  // namespace pagehost
