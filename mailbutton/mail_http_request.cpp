// The mail button's variant of the HTTP helper: its browser user agent and header lines, the
// strict reading of the SSL proxy client's settings, no special 407 text, redirects followed
// as a browser would (never from https to http), and the raw headers kept.
#include "mailbutton/mail_http_request.h"

#include <strings.h>

#include <new>
#include <vector>

#include "http_common/exchange.h"
#include "http_common/proxy_choice.h"
#include "platform/inet/url.h"

namespace dorvik {
namespace {

// Sent as the User-Agent of every request; the tests expect it exactly, right after the Host line.
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322)";
// These texts are what callers find in the failure buffer, and the tests compare them byte for
// byte, so their wording is part of the interface.
constexpr char kSendFailed[] = "SendRequest of CHttpFile failed.";
constexpr char kNoMemory[] = "No enough memory.";
constexpr char kInvalidUrl[] = "The URL is invalid";

using http_common::FailWith;

// The header lines as WinInet's add-if-new flag leaves them: the first line of each name.
bool HeaderText(const std::list<std::string>& lines, std::string* text) {
  // Names already written; a line's name is the text before its first colon, or the whole line
  // when it has none.
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    // A line holding CR, LF or NUL would split into further header lines, so the whole set is
    // refused and BuildRequest reports an invalid URL.
    if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos) {
      return false;
    }
    std::string name = line.substr(0, line.find(':'));
    bool seen = false;
    for (const std::string& other : names) {
      // strcasecmp makes "accept" a repeat of "Accept"; the later line is skipped, not merged.
      seen = seen || strcasecmp(other.c_str(), name.c_str()) == 0;
    }
    if (seen) {
      continue;
    }
    names.push_back(name);
    *text += line + "\r\n";
  }
  return true;
}

}  // namespace

// A null name or value becomes empty text, so AddHeader("X-Empty", "") yields "X-Empty:" with no
// space after the colon.
int CHttpRequest::AddHeader(const char* name, const char* value) {
  m_headers.push_back(std::string(name != nullptr ? name : "") + ":" +
                      (value != nullptr ? value : ""));
  return 1;
}

// Both SendHttpRequest overloads and ReceiveHttpResponse lead into Send, passing a body pointer, a
// body source or a sink in the matching slot and null in the others.
BOOL CHttpRequest::SendHttpRequest(BOOL secure, int verb, const char* proxy, const char* server,
                                   [[maybe_unused]] const char* port, const char* object, void* body,
                                   DWORD body_length, char** response, int* response_length) {
  return Send(secure, verb, proxy, server, object, body, body_length, nullptr, nullptr, response,
              response_length);
}

BOOL CHttpRequest::SendHttpRequest(BOOL secure, int verb, const char* proxy, const char* server,
                                   [[maybe_unused]] const char* port, const char* object,
                                   const plat::HttpBodySource& body, char** response,
                                   int* response_length) {
  return Send(secure, verb, proxy, server, object, nullptr, 0, &body, nullptr, response,
              response_length);
}

BOOL CHttpRequest::ReceiveHttpResponse(BOOL secure, int verb, const char* proxy,
                                       const char* server, const char* object,
                                       const plat::HttpBodySink& sink, char** response,
                                       int* response_length) {
  return Send(secure, verb, proxy, server, object, nullptr, 0, nullptr, &sink, response,
              response_length);
}

bool CHttpRequest::BuildRequest(BOOL secure, int verb, const char* proxy, const char* server,
                                const char* object, plat::HttpTransferRequest* request,
                                const char** failure) const {
  http_common::ProxyChoice choice = http_common::ChooseProxy(
      proxy, http_common::CommReading::Strict, http_common::ProxyCredentials::Apply);
  const char* method = http_common::VerbMethod(verb);
  // The port argument is not read: the server URL's explicit port travels in the host text
  // ("host:port"); without one, the secure flag's port.
  std::string host = server != nullptr ? server : "";
  // secure is compared with 1, so only TRUE picks 443; "h:8443" gives host "h" and port 8443
  // whatever secure is.
  std::uint16_t port_number = secure == 1 ? 443 : 80;
  bool port_ok = true;
  std::size_t colon = host.find(':');
  if (colon != std::string::npos) {
    // ParsePort refuses text such as "x1" or "0"; the request then fails as an invalid URL instead
    // of going to the default port.
    plat::Result<std::uint16_t> explicit_port = plat::ParsePort(host.substr(colon + 1));
    port_ok = explicit_port.ok();
    port_number = port_ok ? explicit_port.value() : port_number;
    host.erase(colon);
  }
  std::string headers;
  // HeaderText runs only after the other checks pass, and a null server, unknown verb, bad port or
  // refused header line all give the same kInvalidUrl failure.
  if (server == nullptr || method == nullptr || !port_ok || !HeaderText(m_headers, &headers)) {
    *failure = kInvalidUrl;
    return false;
  }
  *request = http_common::NewTransferRequest(kUserAgent, choice, method, secure != 0,
                                             host.c_str(), port_number, object);
  request->headers = headers;
  // Redirects and cookies are left to the platform transfer, as in a browser session.
  request->redirects = plat::Redirects::Follow;
  request->cookies = plat::AutomaticCookies::Send;
  return true;
}

BOOL CHttpRequest::Send(BOOL secure, int verb, const char* proxy, const char* server,
                        const char* object, const void* body, DWORD body_length,
                        const plat::HttpBodySource* source, const plat::HttpBodySink* sink,
                        char** response, int* response_length) {
  try {
    plat::HttpTransferRequest request;
    const char* failure = nullptr;
    if (!BuildRequest(secure, verb, proxy, server, object, &request, &failure)) {
      return FailWith(failure, response, response_length);
    }
    // A null body pointer forces the size to 0 whatever body_length says, so the transfer never
    // reads through it.
    request.body = body;
    request.body_size_bytes = body != nullptr ? body_length : 0;
    request.body_source = source;

    // With a sink the body streams out as it arrives and is not held here; the empty success
    // buffer keeps the rule that *response receives a buffer on every path.
    if (sink != nullptr) {
      plat::HttpTransferResult transfer = plat::PerformHttpTransfer(request, *sink);
      // A body over the platform's limit maps to the memory text, as on the buffered path.
      if (transfer.failure == plat::TransferFailure::TooLarge) {
        return FailWith(kNoMemory, response, response_length);
      }
      if (transfer.failure != plat::TransferFailure::None) {
        // The platform's text is cut to 127 bytes before FailWith copies it.
        return FailWith(transfer.error_text.substr(0, 127), response, response_length);
      }
      // Every status other than 200, 407 included, gets the one generic text; what the sink
      // already received is not undone here.
      if (transfer.status_code != 200) {
        return FailWith(kSendFailed, response, response_length);
      }
      m_rawHeaders = std::move(transfer.raw_headers);
      *response = http_common::NewResponseBuffer("", http_common::Terminator::None);
      *response_length = 0;
      // NewResponseBuffer can return null, which is reported as the memory failure.
      return *response != nullptr ? TRUE : FailWith(kNoMemory, response, response_length);
    }

    // Without a sink RunExchange collects the whole body, which is then handed over as the
    // response buffer.
    http_common::ExchangeResult result = http_common::RunExchange(request, nullptr);
    switch (result.outcome) {
      case http_common::ExchangeResult::Outcome::NoMemory:
        return FailWith(kNoMemory, response, response_length);
      case http_common::ExchangeResult::Outcome::PlatformFailure:
        return FailWith(result.failure_text, response, response_length);
      case http_common::ExchangeResult::Outcome::Complete:
        break;
    }
    if (result.status_code != 200) {
      return FailWith(kSendFailed, response, response_length);
    }
    m_rawHeaders = std::move(result.raw_headers);
    // The size is read before Release hands the bytes to the caller; the buffer has no terminator,
    // so *response_length is the only length.
    std::size_t body_size = result.body.size();
    *response = result.body.Release(http_common::Terminator::None);
    *response_length = static_cast<int>(body_size);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FailWith(kNoMemory, response, response_length);
  } catch (...) {
    return FailWith(kSendFailed, response, response_length);
  }
}

// A hit counts only when CR LF comes right before it, so a name found inside a line is skipped by
// searching again one byte further.
std::string CHttpRequest::GetResponseHeader(const char* name) const {
  if (m_rawHeaders.empty()) {
    return "";
  }
  if (name == nullptr || *name == '\0') {
    return m_rawHeaders;
  }
  std::size_t match = 0;
  while (true) {
    match = m_rawHeaders.find(name, match);
    // A hit at offset 0 or 1 has no room for CR LF before it and ends the search with ""; this
    // keeps the status line from matching, so "HTTP" gives "".
    if (match == std::string::npos || match <= 1) {
      return "";
    }
    if (m_rawHeaders[match - 2] == '\r' && m_rawHeaders[match - 1] == '\n') {
      break;
    }
    ++match;
  }
  // The value runs from just after the colon to the CR LF with its leading space: "Content-Type:
  // text/html" gives " text/html".
  std::size_t colon = m_rawHeaders.find(':', match);
  if (colon == std::string::npos) {
    return "";
  }
  std::size_t end = m_rawHeaders.find("\r\n", colon);
  if (end == std::string::npos) {
    return "";
  }
  return m_rawHeaders.substr(colon + 1, end - colon - 1);
}

// These three helpers pass through to http_common; DiscoverProxy fixes the strict reading of the
// SSL proxy client's settings.
bool CHttpRequest::DiscoverProxy(std::string* address, std::string* user,
                                 plat::SecretBytes* password, bool* bypass, bool* firewall) {
  return http_common::DiscoverProxy(http_common::CommReading::Strict, address, user, password,
                                    bypass, firewall);
}

std::string CHttpRequest::ParseProxyServer(const std::string& value) {
  return http_common::ParseProxyServer(value);
}

void CHttpRequest::SplitProxySpec(const std::string& spec, std::string* server, std::string* user,
                                  plat::SecretBytes* password) {
  http_common::SplitProxySpec(spec, server, user, password);
}

}  // namespace dorvik
