// WinInet's status notifications for one transfer, made from libcurl's resolver, socket and
// request callbacks (see HttpStatusObserver in http_transfer.h).
#pragma once

#include <string>

#include <curl/curl.h>

#include "platform/inet/curl_options_internal.h"
#include "platform/inet/http_transfer.h"

namespace plat {
namespace detail {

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

  void Report(DWORD status, const void* information, DWORD length);
  void ReportText(DWORD status, const std::string& text);
  void ReportCount(DWORD status, DWORD count) { Report(status, &count, sizeof(count)); }

  // The name the connection being made resolves: the proxy's, else the host of the URL being
  // requested now (a redirect may have moved to another host).
  std::string NameToResolve() const;
};

// Points the handle's resolver, socket and request callbacks at reporter.
void InstallStatusHooks(CurlOptions& options, StatusReporter* reporter);

// The first status line of an answer shows that the request went out.
void OnStatusLine(StatusReporter* reporter);

}  // namespace detail
}  // namespace plat
