// The status notifications of a transfer, from libcurl's resolver, socket and request hooks.
#include "platform/inet/transfer_status_internal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/inet/url.h"

namespace plat {
namespace detail {

void StatusReporter::Report(DWORD status, const void* information, DWORD length) {
  try {
    (*observer)(status, information, length);
  } catch (...) {
    // A notification never changes the request's outcome.
  }
}

void StatusReporter::ReportText(DWORD status, const std::string& text) {
  Report(status, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

std::string StatusReporter::NameToResolve() const {
  if (!proxy_name.empty()) {
    return proxy_name;
  }
  char* effective = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
  Result<Url> url = ParseUrl(effective != nullptr ? effective : "");
  return url.ok() ? url.value().host : std::string();
}

namespace {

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

}  // namespace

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

void InstallStatusHooks(CurlOptions& options, StatusReporter* reporter) {
  options.Set(CURLOPT_RESOLVER_START_FUNCTION, &OnResolverStart);
  options.Set(CURLOPT_RESOLVER_START_DATA, reporter);
  options.Set(CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
  options.Set(CURLOPT_OPENSOCKETDATA, reporter);
  options.Set(CURLOPT_CLOSESOCKETFUNCTION, &OnCloseSocket);
  options.Set(CURLOPT_CLOSESOCKETDATA, reporter);
  options.Set(CURLOPT_PREREQFUNCTION, &OnRequestReady);
  options.Set(CURLOPT_PREREQDATA, reporter);
}

}  // namespace detail
}  // namespace plat
