// The request on one libcurl easy handle. Every option that libcurl would otherwise take from
// the process environment (proxy, no-proxy list) is set explicitly, and what curl adds on its
// own that WinInet does not send (Accept, Expect, a form Content-Type) is taken out. Every option
// is checked: a setting libcurl refuses ends the transfer before anything is sent.
#include "platform/inet/http_transfer.h"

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
#include "platform/inet/transfer_failure_internal.h"
#include "platform/inet/transfer_request_internal.h"
#include "platform/inet/transfer_status_internal.h"
#include "platform/inet/url.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

using detail::ApplyMethod;
using detail::BuildHeaderList;
using detail::CurlHeaderList;
using detail::CurlOptions;
using detail::Fail;
using detail::FailureOf;
using detail::FirstHop;
using detail::Hop;
using detail::InstallStatusHooks;
using detail::NextHop;
using detail::OnStatusLine;
using detail::SameOrigin;
using detail::StatusReporter;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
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
                bool same_origin, CurlHeaderList* header_list) {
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
  CurlHeaderList header_list;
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
