// The request on one libcurl easy handle. Every option that libcurl would otherwise take from
// the process environment (proxy, no-proxy list) is set explicitly, and what curl adds on its
// own that WinInet does not send (Accept, Expect, a form Content-Type) is taken out.
#include "platform/inet/http_transfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include "platform/inet/cookie_store.h"
#include "platform/inet/http_headers.h"
#include "platform/inet/ie_proxy_settings.h"
#include "platform/inet/inet_settings.h"
#include "platform/inet/url.h"
#include "platform/inet/inet_text.h"

namespace plat {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Turns libcurl's progress into the notifications WinInet sends a session's status callback.
// It is created before the easy handle and outlives it, because the connection is closed when
// the handle is cleaned up. Its callbacks, like every libcurl callback, let no exception out.
struct StatusReporter {
  const HttpStatusObserver* observer = nullptr;
  CURL* handle = nullptr;
  std::string proxy_name;          // the proxy's host, "" when the server is reached directly
  std::string resolving_name;      // RESOLVING_NAME sent for it, NAME_RESOLVED not yet
  std::string resolved_name;       // the last name NAME_RESOLVED was sent for
  bool connecting = false;         // a socket was opened, CONNECTED_TO_SERVER not yet sent
  std::string address;             // of the last socket opened
  bool response_started = false;   // of the request being sent

  void Report(DWORD status, const void* information, DWORD length) {
    try {
      (*observer)(status, information, length);
    } catch (...) {
      // A notification never changes the request's outcome.
    }
  }
  void ReportText(DWORD status, const std::string& text) {
    Report(status, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }
  void ReportCount(DWORD status, DWORD count) { Report(status, &count, sizeof(count)); }

  // The name the connection being made resolves: the proxy's, else the host of the URL being
  // requested now (a redirect may have moved to another host).
  std::string NameToResolve() const {
    if (!proxy_name.empty()) {
      return proxy_name;
    }
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    Result<Url> url = ParseUrl(effective != nullptr ? effective : "");
    return url.ok() ? url.value().host : std::string();
  }
};

int OnResolverStart(void*, void*, void* user) {
  auto* reporter = static_cast<StatusReporter*>(user);
  try {
    reporter->resolving_name = reporter->NameToResolve();
    reporter->ReportText(INTERNET_STATUS_RESOLVING_NAME, reporter->resolving_name);
  } catch (...) {
    // Out of memory: the notification is lost, the request goes on.
  }
  return 0;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* reporter = static_cast<StatusReporter*>(user);
  try {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr, text,
                sizeof(text));
    } else if (address->family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr,
                text, sizeof(text));
    }
    reporter->address = text;
    // libcurl resolves nothing for an address literal or a name it has cached; WinInet still
    // tells the session that the name was looked up.
    if (reporter->resolving_name.empty()) {
      std::string name = reporter->NameToResolve();
      if (name != reporter->resolved_name) {
        reporter->resolving_name = name;
        reporter->ReportText(INTERNET_STATUS_RESOLVING_NAME, name);
      }
    }
    if (!reporter->resolving_name.empty()) {
      reporter->ReportText(INTERNET_STATUS_NAME_RESOLVED, reporter->address);
      reporter->resolved_name = reporter->resolving_name;
      reporter->resolving_name.clear();
    }
    reporter->ReportText(INTERNET_STATUS_CONNECTING_TO_SERVER, reporter->address);
    reporter->connecting = true;
  } catch (...) {
    // Out of memory: the notifications are lost, the connection is still made.
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int OnCloseSocket(void* user, curl_socket_t socket_fd) {
  auto* reporter = static_cast<StatusReporter*>(user);
  reporter->Report(INTERNET_STATUS_CLOSING_CONNECTION, nullptr, 0);
  int closed = close(socket_fd);
  reporter->Report(INTERNET_STATUS_CONNECTION_CLOSED, nullptr, 0);
  return closed;
}

int OnRequestReady(void* user, char*, char*, int, int) {
  auto* reporter = static_cast<StatusReporter*>(user);
  if (reporter->connecting) {
    reporter->ReportText(INTERNET_STATUS_CONNECTED_TO_SERVER, reporter->address);
    reporter->connecting = false;
  }
  reporter->Report(INTERNET_STATUS_SENDING_REQUEST, nullptr, 0);
  reporter->response_started = false;
  return CURL_PREREQFUNC_OK;
}

// The first status line of an answer shows that the request went out.
void OnStatusLine(StatusReporter* reporter) {
  if (reporter->response_started) {
    return;
  }
  reporter->response_started = true;
  long sent_bytes = 0;
  curl_easy_getinfo(reporter->handle, CURLINFO_REQUEST_SIZE, &sent_bytes);
  reporter->ReportCount(INTERNET_STATUS_REQUEST_SENT, static_cast<DWORD>(sent_bytes));
  reporter->Report(INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0);
}

void InstallStatusHooks(CURL* h, StatusReporter* reporter) {
  curl_easy_setopt(h, CURLOPT_RESOLVER_START_FUNCTION, &OnResolverStart);
  curl_easy_setopt(h, CURLOPT_RESOLVER_START_DATA, reporter);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, reporter);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &OnCloseSocket);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, reporter);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnRequestReady);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, reporter);
}

bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct TransferState {
  StatusReporter* reporter = nullptr;  // null when nobody asked for notifications
  CURL* handle = nullptr;
  const std::function<void(std::uint64_t)>* on_announced_length = nullptr;
  const HttpBodySink* sink = nullptr;
  std::uint64_t cap_bytes = 0;
  bool following = false;  // redirects are followed: a redirect's own body is nobody's
  // Of the answer being read, set again for each one:
  bool body_started = false;
  bool discarding = false;  // the body of a redirect that will be followed
  std::uint64_t received_bytes = 0;
  bool headers_complete = false;
  std::string raw_headers;
  // Of the whole transfer:
  bool too_large = false;
  bool stopped = false;

  void StartAnswer() {
    body_started = false;
    discarding = false;
    received_bytes = 0;
    headers_complete = false;
    raw_headers.clear();
  }
};

bool IsRedirectBeingFollowed(CURL* handle) {
  long status = 0;
  char* location = nullptr;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
  return IsFollowedRedirect(status) && location != nullptr;
}

// libcurl callbacks must not let an exception through.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  std::size_t n = size * count;
  if (state->received_bytes + n > state->cap_bytes) {
    state->too_large = true;
    return 0;
  }
  state->received_bytes += n;
  try {
    if (!state->body_started) {
      state->body_started = true;
      state->discarding = state->following && IsRedirectBeingFollowed(state->handle);
      curl_off_t length = -1;
      if (!state->discarding && *state->on_announced_length &&
          curl_easy_getinfo(state->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length >= 0 && static_cast<std::uint64_t>(length) <= state->cap_bytes) {
        (*state->on_announced_length)(static_cast<std::uint64_t>(length));
      }
    }
    if (!state->discarding && !(*state->sink)(data, n)) {
      state->stopped = true;
      return 0;
    }
  } catch (...) {
    state->stopped = true;
    return 0;
  }
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  std::size_t n = size * count;
  try {
    // A new status line starts the next response (after a redirect or an interim answer).
    if (n >= 5 && std::string(data, 5) == "HTTP/") {
      state->StartAnswer();
      if (state->reporter != nullptr) {
        OnStatusLine(state->reporter);
      }
    }
    state->raw_headers.append(data, n);
    state->headers_complete = n == 2 && data[0] == '\r' && data[1] == '\n';
  } catch (...) {
    return 0;
  }
  return n;
}

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

struct FailureText {
  TransferFailure failure;
  DWORD code;
  const char* text;
};

constexpr FailureText kFailureTexts[] = {
    {TransferFailure::BadRequest, 12005, "The URL is invalid"},
    {TransferFailure::NameNotResolved, 12007, "The server name or address could not be resolved"},
    {TransferFailure::CannotConnect, 12029, "A connection with the server could not be established"},
    {TransferFailure::Certificate, 12045, "The certificate authority is invalid or incorrect"},
    {TransferFailure::SecureChannel, 12157, "An error occurred in the secure channel support"},
    {TransferFailure::Timeout, 12002, "The operation timed out"},
    {TransferFailure::ConnectionClosed, 12030,
     "The connection with the server was terminated abnormally"},
    {TransferFailure::BadResponse, 12152,
     "The server returned an invalid or unrecognized response"},
    {TransferFailure::RedirectRefused, 12156, "The redirection failed"},
    {TransferFailure::TooLarge, 8, "Not enough storage is available to complete this operation"},
    {TransferFailure::Stopped, 12017, "The operation was cancelled"},
    {TransferFailure::Other, 12004, "An internal error occurred in the Internet functions"},
};

HttpTransferResult Fail(TransferFailure failure) {
  HttpTransferResult result;
  result.failure = failure;
  for (const FailureText& entry : kFailureTexts) {
    if (entry.failure == failure) {
      result.internet_error = entry.code;
      result.error_text = entry.text;
    }
  }
  return result;
}

TransferFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return TransferFailure::BadRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransferFailure::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return TransferFailure::CannotConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return TransferFailure::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
      return TransferFailure::SecureChannel;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferFailure::Timeout;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return TransferFailure::ConnectionClosed;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return TransferFailure::BadResponse;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferFailure::Stopped;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransferFailure::RedirectRefused;
    default:
      return TransferFailure::Other;
  }
}

long TlsVersionOption(const std::string& version) {
  if (version == "1.0") {
    return CURL_SSLVERSION_TLSv1_0;
  }
  if (version == "1.1") {
    return CURL_SSLVERSION_TLSv1_1;
  }
  if (version == "1.2") {
    return CURL_SSLVERSION_TLSv1_2;
  }
  if (version == "1.3") {
    return CURL_SSLVERSION_TLSv1_3;
  }
  return CURL_SSLVERSION_DEFAULT;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n", 0) != std::string::npos || text.find('\0') != std::string::npos;
}

// One request of a transfer: the first, or one a redirect leads to.
struct Hop {
  std::string url_text;
  Url url;
  std::string method;
  bool with_body = true;  // the request's body is sent (a redirect to GET drops it)
};

bool SameOrigin(const Url& a, const Url& b) {
  return a.secure == b.secure && a.port == b.port &&
         detail::LowerAscii(a.host) == detail::LowerAscii(b.host);
}

// Where a followed redirect leads and with which method: 303 turns everything but HEAD into
// GET, 301 and 302 turn POST into GET (as browsers and WinInet do); 307 and 308 keep both
// method and body.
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

// Requires: a hop after the first has rewound a body source.
void ApplyMethod(CURL* h, const HttpTransferRequest& request, const Hop& hop) {
  static const char kEmpty[] = "";
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  const HttpBodySource* source = hop.with_body ? request.body_source : nullptr;
  bool body = source != nullptr ||
              (hop.with_body && request.body != nullptr && request.body_size_bytes > 0);
  if (hop.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (hop.method == "GET" && !body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (source != nullptr) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
      curl_easy_setopt(h, CURLOPT_READFUNCTION, &OnReadBody);
      curl_easy_setopt(h, CURLOPT_READDATA, source);
      curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &OnSeekBody);
      curl_easy_setopt(h, CURLOPT_SEEKDATA, source);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(source->size_bytes));
    } else {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body ? request.body : kEmpty);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body ? request.body_size_bytes : 0));
    }
    if (hop.method != "POST") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
  }
}

// The caller's header lines for one hop, with what keeps libcurl's own additions out.
// Credentials and cookies the caller wrote itself go only to the origin it asked for.
bool BuildHeaderList(const HttpTransferRequest& request, const Hop& hop, bool same_origin,
                     std::unique_ptr<curl_slist, SlistDeleter>* header_list) {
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

// The proxy of the session's access type for url; "" for none.
std::string ProxyFor(const HttpTransferRequest& request, const Url& url) {
  std::string proxy;
  if (request.access == ProxyAccess::Named) {
    proxy = request.proxy_name;
  } else if (request.access == ProxyAccess::Preconfigured) {
    proxy = IeProxyFor(ReadIeProxySettings(), url.secure ? "https" : "http", url.host);
  }
  if (!proxy.empty() && proxy.find("://") == std::string::npos) {
    proxy = "http://" + proxy;
  }
  return proxy;
}

}  // namespace

HttpTransferResult PerformHttpTransfer(const HttpTransferRequest& request,
                                       const HttpBodySink& sink) {
  GlobalInitOnce();
  std::string scheme = request.secure ? "https" : "http";
  Hop hop;
  hop.method = request.method;
  hop.url_text = scheme + "://" + request.host + ":" + std::to_string(request.port) +
                 EscapeObject(request.object);
  Result<Url> checked = ParseUrl(hop.url_text);
  if (!checked.ok() || HasLineBreak(request.method) || request.method.empty() ||
      HasLineBreak(request.user_agent) || HasLineBreak(request.proxy_name)) {
    return Fail(TransferFailure::BadRequest);
  }
  hop.url = checked.value();
  const Url origin = hop.url;

  InetSettings settings = ReadInetSettings();
  StatusReporter reporter;  // before the handle: closing the connection still reports
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    return Fail(TransferFailure::Other);
  }
  CURL* h = curl.get();
  TransferState state;
  state.handle = h;
  state.on_announced_length = &request.on_announced_length;
  state.sink = &sink;
  state.cap_bytes = settings.max_response_bytes;
  state.following = request.redirects == Redirects::Follow;
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                   settings.stall_timeout_ms < 1000 ? 1L : settings.stall_timeout_ms / 1000);
  if (settings.max_response_bytes < (1ull << 62)) {
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(settings.max_response_bytes));
  }

  // Certificates are always verified; the settings only choose the anchors and the floor.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_bundle.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_bundle.c_str());
  }
  curl_easy_setopt(h, CURLOPT_SSLVERSION, TlsVersionOption(settings.min_tls_version));
  if (!settings.cipher_list.empty()) {
    curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, settings.cipher_list.c_str());
  }

  // The proxy comes from the session's access type only; "" keeps libcurl away from
  // http_proxy, https_proxy, all_proxy and no_proxy.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  if (request.on_status) {
    reporter.observer = &request.on_status;
    reporter.handle = h;
    state.reporter = &reporter;
    InstallStatusHooks(h, &reporter);
  }
  SecretBytes password = request.proxy_password;
  password.push_back(0);
  curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  if (!request.proxy_user.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.proxy_user.c_str());
  }
  if (password.size() > 1) {
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, reinterpret_cast<const char*>(password.data()));
  }

  // Redirects are followed here, one request per hop, rather than inside libcurl: each hop
  // gets the cookies of its own host, path and scheme, and the cookies each answer sets are
  // filed under the URL that sent them. The deadline covers all hops together.
  constexpr int kMaxRedirects = 10;
  std::int64_t used_us = 0;
  std::string proxy;
  std::string cookie_header;
  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  CURLcode code = CURLE_OK;
  long status = 0;
  for (int redirects = 0;; ++redirects) {
    curl_easy_setopt(h, CURLOPT_URL, hop.url_text.c_str());
    proxy = ProxyFor(request, hop.url);
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    if (state.reporter != nullptr) {
      Result<Url> proxy_url = ParseUrl(proxy);
      reporter.proxy_name = proxy.empty() ? "" : proxy_url.ok() ? proxy_url.value().host : proxy;
    }
    ApplyMethod(h, request, hop);
    if (!BuildHeaderList(request, hop, SameOrigin(origin, hop.url), &header_list)) {
      return Fail(TransferFailure::BadRequest);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    cookie_header.clear();
    if (request.cookies == AutomaticCookies::Send) {
      cookie_header = CookieHeaderFor(hop.url);
    }
    curl_easy_setopt(h, CURLOPT_COOKIE, cookie_header.empty() ? nullptr : cookie_header.c_str());
    std::int64_t left_ms = settings.request_timeout_ms - used_us / 1000;
    if (left_ms <= 0) {
      return Fail(TransferFailure::Timeout);
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left_ms));

    state.StartAnswer();
    code = curl_easy_perform(h);
    curl_off_t hop_us = 0;
    curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &hop_us);
    used_us += hop_us;
    if (request.cookies == AutomaticCookies::Send && state.headers_complete) {
      StoreSetCookies(hop.url, ParseHttpHeaders(state.raw_headers).GetAll("Set-Cookie"));
    }
    status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (code != CURLE_OK || !state.following || !IsFollowedRedirect(status) ||
        location == nullptr) {
      break;
    }
    Result<Url> next = ParseUrl(location);
    if (redirects == kMaxRedirects || !next.ok() || (hop.url.secure && !next.value().secure)) {
      return Fail(TransferFailure::RedirectRefused);  // never from https to http
    }
    hop = NextHop(hop, status, location, next.value());
    if (hop.with_body && request.body_source != nullptr &&
        !(request.body_source->rewind && request.body_source->rewind())) {
      return Fail(TransferFailure::Stopped);
    }
  }

  if (state.reporter != nullptr && reporter.response_started) {
    curl_off_t body_bytes = 0;
    long header_bytes = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &body_bytes);
    curl_easy_getinfo(h, CURLINFO_HEADER_SIZE, &header_bytes);
    reporter.ReportCount(INTERNET_STATUS_RESPONSE_RECEIVED,
                         static_cast<DWORD>(body_bytes + header_bytes));
  }
  long connect_code = 0;
  curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  if (code != CURLE_OK && connect_code == 407) {
    HttpTransferResult refused;
    refused.status_code = 407;
    return refused;
  }
  if (state.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return Fail(TransferFailure::TooLarge);
  }
  if (state.stopped) {
    return Fail(TransferFailure::Stopped);
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    return Fail(TransferFailure::BadResponse);  // an answer that is not HTTP/1.x at all
  }
  if (code != CURLE_OK) {
    HttpTransferResult failed = Fail(FailureOf(code));
    failed.detail = "curl error " + std::to_string(static_cast<int>(code)) + ": " +
                    (error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code));
    return failed;
  }
  HttpTransferResult result;
  result.status_code = static_cast<int>(status);
  result.raw_headers = std::move(state.raw_headers);
  return result;
}

}  // namespace plat
