// One HTTP(S) request as the WinInet-based helpers make it (session, connection, request, read
// until the end), carried out on libcurl. It gives what those helpers take for granted: HTTP/1.1,
// a leading "/" on the object, the proxy from Internet Explorer's settings (never from the
// environment), automatic cookies from the machine's cookie store, raw response headers, a 407
// from a proxy reported as the status, certificates always verified, a response size cap and
// time-outs from the machine's settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/secret_bytes.h"
#include "platform/base/win_types.h"

namespace plat {

// How the session reaches the server (WinInet's open types 0, 1 and 3).
enum class ProxyAccess { Preconfigured, Direct, Named };
enum class Redirects { Follow, Refuse };  // Follow never goes from https to http
enum class AutomaticCookies { Send, Off };

// WinInet's status notifications, in the order one request sends them: the name of the server
// (or the proxy) is resolved (information: the name, then the address, as text with its zero
// byte), a connection is made (the address), the request is sent (REQUEST_SENT: a DWORD, the
// bytes sent), the answer is received (RESPONSE_RECEIVED: a DWORD, the bytes received), and the
// connection is closed when the request ends (no information).
constexpr DWORD INTERNET_STATUS_RESOLVING_NAME = 10;
constexpr DWORD INTERNET_STATUS_NAME_RESOLVED = 11;
constexpr DWORD INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
constexpr DWORD INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr DWORD INTERNET_STATUS_SENDING_REQUEST = 30;
constexpr DWORD INTERNET_STATUS_REQUEST_SENT = 31;
constexpr DWORD INTERNET_STATUS_RECEIVING_RESPONSE = 40;
constexpr DWORD INTERNET_STATUS_RESPONSE_RECEIVED = 41;
constexpr DWORD INTERNET_STATUS_CLOSING_CONNECTION = 50;
constexpr DWORD INTERNET_STATUS_CONNECTION_CLOSED = 51;

// Receives status notifications on the thread that runs the transfer; must not throw.
using HttpStatusObserver =
    std::function<void(DWORD internet_status, const void* information, DWORD information_length)>;

// Supplies a request body as it is sent, so a large one is never held whole. read fills up to
// capacity bytes at buffer and sets *produced (0 only at the end); false fails the transfer
// (Stopped). rewind starts over: a redirect that keeps the body (307, 308) sends it again, and
// so may libcurl when a kept-alive connection turns out closed. Neither may throw.
struct HttpBodySource {
  std::uint64_t size_bytes = 0;
  std::function<bool(char* buffer, std::size_t capacity, std::size_t* produced)> read;
  std::function<bool()> rewind;
};

struct HttpTransferRequest {
  std::string user_agent;
  ProxyAccess access = ProxyAccess::Preconfigured;
  std::string proxy_name;  // Named: "host:port"
  std::string proxy_user;  // "" for none
  SecretBytes proxy_password;
  std::string method = "GET";  // any token: GET, POST, HEAD, PUT, DELETE, LINK, UNLINK ...
  bool secure = false;
  std::string host;
  std::uint16_t port = 0;
  std::string object;   // path and query; a leading "/" is added when missing
  std::string headers;  // extra header lines, each ending "\r\n"
  const void* body = nullptr;  // must stay valid during the transfer
  std::size_t body_size_bytes = 0;
  // Instead of body: a body read as it is sent; must stay valid during the transfer.
  const HttpBodySource* body_source = nullptr;
  Redirects redirects = Redirects::Follow;
  AutomaticCookies cookies = AutomaticCookies::Send;
  // Called once before the first body byte of the final response when it announced its length
  // (and the length is within the size cap), so a reader can hold the body in one block.
  std::function<void(std::uint64_t announced_bytes)> on_announced_length;
  // Status notifications, as a session with its status callback enabled gets them; empty for
  // none (the transfer then installs no hook at all).
  HttpStatusObserver on_status;
};

enum class TransferFailure {
  None,
  BadRequest,        // unusable host, object or header text
  NameNotResolved,
  CannotConnect,
  Certificate,       // the server's certificate did not verify
  SecureChannel,     // TLS failed otherwise
  Timeout,
  ConnectionClosed,  // the server closed or reset the connection early
  BadResponse,       // not an HTTP response
  RedirectRefused,
  TooLarge,          // more than the settings' size cap
  Stopped,           // the body sink asked to stop
  Other,
};

struct HttpTransferResult {
  TransferFailure failure = TransferFailure::None;
  DWORD internet_error = 0;  // WinInet's code for the failure (12002 time-out ...); 0 for none
  std::string error_text;    // English, at most 127 characters; "" for none
  std::string detail;        // libcurl's code and message, for logs; "" for none
  int status_code = 0;       // of the final response; 407 also when a proxy refused a tunnel
  std::string raw_headers;   // of the final response, status line first, as sent
};

// Receives the body as it arrives. Returning false stops the transfer (failure Stopped).
using HttpBodySink = std::function<bool(const char* data, std::size_t size)>;

// Makes the request and reads the whole response through sink. Thread-safe: each call has
// its own handle. Nothing is cached. With AutomaticCookies::Send the cookies of the store are
// sent and the final response's cookies stored.
HttpTransferResult PerformHttpTransfer(const HttpTransferRequest& request,
                                       const HttpBodySink& sink);

}  // namespace plat
