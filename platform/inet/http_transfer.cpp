// The request on one libcurl easy handle. Every option that libcurl would otherwise take from
// the process environment (proxy, no-proxy list) is set explicitly, and what curl adds on its
// own that WinInet does not send (Accept, Expect, a form Content-Type) is taken out. Every option
// is checked: a setting libcurl refuses ends the transfer before anything is sent.
#include "platform/inet/http_transfer.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <curl/curl.h>

#include "platform/inet/cookie_store.h"
#include "platform/inet/curl_options_internal.h"
#include "platform/inet/http_headers.h"
#include "platform/inet/ie_proxy_settings.h"
#include "platform/inet/inet_settings.h"
#include "platform/inet/inet_text.h"
#include "platform/inet/transfer_failure_internal.h"
#include "platform/inet/transfer_status_internal.h"
#include "platform/inet/url.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

using detail::CurlOptions;
using detail::Fail;
using detail::FailureOf;
using detail::InstallStatusHooks;
using detail::OnStatusLine;
using detail::StatusReporter;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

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

// The first request: the caller's method, host, port and object. False when one of them, the
// user agent or the proxy's name cannot be sent.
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

// What every hop shares: the protocols, how answers are read and the settings' limits.
void SetAnswerOptions(CurlOptions& options, const HttpTransferRequest& request,
                      const InetSettings& settings, TransferState* state, char* error_buffer) {
  options.Set(CURLOPT_ERRORBUFFER, error_buffer);
  options.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  options.Set(CURLOPT_NOSIGNAL, 1L);
  options.Set(CURLOPT_BUFFERSIZE, 102400L);
  options.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  options.Set(CURLOPT_USERAGENT, request.user_agent.c_str());
  options.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  options.Set(CURLOPT_WRITEDATA, state);
  options.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  options.Set(CURLOPT_HEADERDATA, state);
  options.Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  options.Set(CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms);
  options.Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  options.Set(CURLOPT_LOW_SPEED_TIME,
              settings.stall_timeout_ms < 1000 ? 1L : settings.stall_timeout_ms / 1000);
  if (settings.max_response_bytes < (1ull << 62)) {
    options.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.max_response_bytes));
  }
}

// Certificates are always verified; the settings only choose the anchors and the floor.
void SetSecurityOptions(CurlOptions& options, const InetSettings& settings) {
  options.Set(CURLOPT_SSL_VERIFYPEER, 1L);
  options.Set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_bundle.empty()) {
    options.Set(CURLOPT_CAINFO, settings.ca_bundle.c_str());
  }
  options.Set(CURLOPT_SSLVERSION, TlsVersionOption(settings.min_tls_version));
  if (!settings.cipher_list.empty()) {
    options.Set(CURLOPT_SSL_CIPHER_LIST, settings.cipher_list.c_str());
  }
}

// The proxy comes from the session's access type only (set for each hop); the empty no-proxy
// list keeps libcurl away from http_proxy, https_proxy, all_proxy and no_proxy. libcurl keeps
// its own copy of the password.
void SetProxyOptions(CurlOptions& options, const HttpTransferRequest& request) {
  options.Set(CURLOPT_NOPROXY, "");
  options.Set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  if (!request.proxy_user.empty()) {
    options.Set(CURLOPT_PROXYUSERNAME, request.proxy_user.c_str());
  }
  SecretBytes password = request.proxy_password;
  password.push_back(0);
  if (password.size() > 1) {
    options.Set(CURLOPT_PROXYPASSWORD, reinterpret_cast<const char*>(password.data()));
  }
}

// The failure of a transfer whose handle refused a setting: nothing was sent.
HttpTransferResult Refused(const CurlOptions& options) {
  HttpTransferResult failed = Fail(TransferFailure::Other);
  failed.detail = options.RefusalText();
  return failed;
}

// Everything the hops of one transfer share.
struct HopContext {
  const HttpTransferRequest& request;
  const InetSettings& settings;
  CookieStore& cookies;
  TransferState& state;
  StatusReporter& reporter;
};

// Sets what differs from one hop to the next: the URL and its proxy, the method and body, the
// header lines and the cookies of the hop's URL. header_list is what the handle points at until
// the hop has run. False when the caller's header lines cannot be sent.
bool PrepareHop(CurlOptions& options, const HopContext& context, const Hop& hop,
                bool same_origin, std::unique_ptr<curl_slist, SlistDeleter>* header_list) {
  const HttpTransferRequest& request = context.request;
  options.Set(CURLOPT_URL, hop.url_text.c_str());
  std::string proxy = ProxyFor(request, hop.url);
  options.Set(CURLOPT_PROXY, proxy.c_str());
  if (context.state.reporter != nullptr) {
    Result<Url> proxy_url = ParseUrl(proxy);
    context.reporter.proxy_name =
        proxy.empty() ? "" : proxy_url.ok() ? proxy_url.value().host : proxy;
  }
  ApplyMethod(options, request, hop);
  if (!BuildHeaderList(request, hop, same_origin, header_list)) {
    return false;
  }
  options.Set(CURLOPT_HTTPHEADER, header_list->get());
  std::string cookie_header;
  if (request.cookies == AutomaticCookies::Send) {
    cookie_header = context.cookies.HeaderFor(hop.url);
  }
  options.Set(CURLOPT_COOKIE, cookie_header.empty() ? nullptr : cookie_header.c_str());
  return true;
}

// How the hops ended: a failure before an answer could count, or the last hop's libcurl code
// and status.
struct HopsOutcome {
  std::optional<HttpTransferResult> failed;
  CURLcode code = CURLE_OK;
  long status = 0;
};

// Redirects are followed here, one request per hop, rather than inside libcurl: each hop gets
// the cookies of its own host, path and scheme, and the cookies each answer sets are filed
// under the URL that sent them. The deadline covers all hops together.
HopsOutcome RunHops(CurlOptions& options, const HopContext& context, Hop hop) {
  constexpr int kMaxRedirects = 10;
  const HttpTransferRequest& request = context.request;
  CURL* h = options.handle();
  const Url origin = hop.url;
  std::int64_t used_us = 0;
  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  HopsOutcome outcome;
  for (int redirects = 0;; ++redirects) {
    if (!PrepareHop(options, context, hop, SameOrigin(origin, hop.url), &header_list)) {
      outcome.failed = Fail(TransferFailure::BadRequest);
      return outcome;
    }
    std::int64_t left_ms = context.settings.request_timeout_ms - used_us / 1000;
    if (left_ms <= 0) {
      outcome.failed = Fail(TransferFailure::Timeout);
      return outcome;
    }
    options.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(left_ms));
    if (!options.ok()) {
      outcome.failed = Refused(options);
      return outcome;
    }

    context.state.StartAnswer();
    outcome.code = curl_easy_perform(h);
    curl_off_t hop_us = 0;
    curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &hop_us);
    used_us += hop_us;
    if (request.cookies == AutomaticCookies::Send && context.state.headers_complete) {
      context.cookies.StoreSetCookies(
          hop.url, ParseHttpHeaders(context.state.raw_headers).GetAll("Set-Cookie"));
    }
    outcome.status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (outcome.code != CURLE_OK || !context.state.following ||
        !IsFollowedRedirect(outcome.status) || location == nullptr) {
      return outcome;
    }
    Result<Url> next = ParseUrl(location);
    if (redirects == kMaxRedirects || !next.ok() || (hop.url.secure && !next.value().secure)) {
      outcome.failed = Fail(TransferFailure::RedirectRefused);  // never from https to http
      return outcome;
    }
    hop = NextHop(hop, outcome.status, location, next.value());
    if (hop.with_body && request.body_source != nullptr &&
        !(request.body_source->rewind && request.body_source->rewind())) {
      outcome.failed = Fail(TransferFailure::Stopped);
      return outcome;
    }
  }
}

// WinInet's RESPONSE_RECEIVED: the bytes of the final answer, headers and body.
void ReportResponseReceived(CURL* h, StatusReporter& reporter) {
  curl_off_t body_bytes = 0;
  long header_bytes = 0;
  curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &body_bytes);
  curl_easy_getinfo(h, CURLINFO_HEADER_SIZE, &header_bytes);
  reporter.ReportCount(INTERNET_STATUS_RESPONSE_RECEIVED,
                       static_cast<DWORD>(body_bytes + header_bytes));
}

// The caller's answer from how the last hop ended.
HttpTransferResult CollectAnswer(CURL* h, const HopsOutcome& outcome, TransferState& state,
                                 const char* error_buffer) {
  long connect_code = 0;
  curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  if (outcome.code != CURLE_OK && connect_code == 407) {
    HttpTransferResult refused;
    refused.status_code = 407;
    return refused;
  }
  if (state.too_large || outcome.code == CURLE_FILESIZE_EXCEEDED) {
    return Fail(TransferFailure::TooLarge);
  }
  if (state.stopped) {
    return Fail(TransferFailure::Stopped);
  }
  if (outcome.code == CURLE_UNSUPPORTED_PROTOCOL) {
    return Fail(TransferFailure::BadResponse);  // an answer that is not HTTP/1.x at all
  }
  if (outcome.code != CURLE_OK) {
    HttpTransferResult failed = Fail(FailureOf(outcome.code));
    failed.detail = "curl error " + std::to_string(static_cast<int>(outcome.code)) + ": " +
                    (error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(outcome.code));
    return failed;
  }
  HttpTransferResult result;
  result.status_code = static_cast<int>(outcome.status);
  result.raw_headers = std::move(state.raw_headers);
  return result;
}

}  // namespace

HttpTransferResult PerformHttpTransfer(const HttpTransferRequest& request,
                                       const HttpBodySink& sink) {
  GlobalInitOnce();
  Hop first;
  if (!FirstHop(request, &first)) {
    return Fail(TransferFailure::BadRequest);
  }
  Machine& machine = CurrentMachine();
  InetSettings settings = ReadInetSettings(machine.settings());
  CookieStore cookies(machine);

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

  CurlOptions options(h);
  SetAnswerOptions(options, request, settings, &state, error_buffer);
  SetSecurityOptions(options, settings);
  SetProxyOptions(options, request);
  if (request.on_status) {
    reporter.observer = &request.on_status;
    reporter.handle = h;
    state.reporter = &reporter;
    InstallStatusHooks(options, &reporter);
  }
  if (!options.ok()) {
    return Refused(options);
  }

  HopsOutcome outcome = RunHops(options, HopContext{request, settings, cookies, state, reporter},
                                std::move(first));
  if (outcome.failed) {
    return *std::move(outcome.failed);
  }
  if (state.reporter != nullptr && reporter.response_started) {
    ReportResponseReceived(h, reporter);
  }
  return CollectAnswer(h, outcome, state, error_buffer);
}

}  // namespace plat
