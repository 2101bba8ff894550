// The mail button's HTTP request helper: one object per request collects header lines, runs
// one synchronous request with the discovered proxy and keeps the raw response headers of a
// successful request. The response buffer (released by the caller with delete[]) holds exactly
// the body on success and a short English error text with its zero byte on failure.
#pragma once

#include <list>
#include <string>

#include "platform/base/secret_bytes.h"
#include "platform/base/win_types.h"
#include "platform/inet/http_transfer.h"

namespace dorvik {

using plat::BOOL;
using plat::DWORD;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

class CHttpRequest {
 public:
  CHttpRequest() = default;
  virtual ~CHttpRequest() = default;
  CHttpRequest(const CHttpRequest&) = delete;
  CHttpRequest& operator=(const CHttpRequest&) = delete;

  // Appends the line name ":" value; always 1. Of several lines with one name (compared
  // without regard to case) only the first reaches the request.
  int AddHeader(const char* name, const char* value);

  // One request. verb: 0 POST, 1 GET, 2 HEAD, 3 PUT, 4 LINK, 5 DELETE, 6 UNLINK. proxy: null
  // (discover), "NONEPROXY" or "server;user;password". server: the host, with the server URL's
  // explicit port as "host:port"; without one, 443 when secure is 1 and 80 otherwise. port is
  // not read. Every status but 200 fails with
  // "SendRequest of CHttpFile failed.", a body that cannot be held with "No enough memory.", a
  // network failure with the platform's message (at most 127 bytes). *response receives a
  // buffer on every path; m_rawHeaders changes only on success.
  BOOL SendHttpRequest(BOOL secure, int verb, const char* proxy, const char* server,
                       const char* port, const char* object, void* body, DWORD body_length,
                       char** response, int* response_length);

  // The same request with a body read as it is sent, so a large upload is never held whole;
  // body must outlive the call.
  BOOL SendHttpRequest(BOOL secure, int verb, const char* proxy, const char* server,
                       const char* port, const char* object, const plat::HttpBodySource& body,
                       char** response, int* response_length);

  // A GET or other bodiless request whose response body goes to sink as it arrives, so a
  // download is never held whole. On success *response is an empty buffer (length 0); on
  // failure it holds the error text as above, and what sink received is no answer (the caller
  // drops it): a status other than 200 also fails.
  BOOL ReceiveHttpResponse(BOOL secure, int verb, const char* proxy, const char* server,
                           const char* object, const plat::HttpBodySink& sink, char** response,
                           int* response_length);

  // The value of the first header line of m_rawHeaders that begins with name (case-sensitive,
  // a prefix of a longer name matches too): the text between its ":" and the line's CR LF,
  // unchanged. "" before a successful request; the whole of m_rawHeaders for an empty name.
  std::string GetResponseHeader(const char* name) const;

  bool DiscoverProxy(std::string* address, std::string* user, plat::SecretBytes* password,
                     bool* bypass, bool* firewall);
  std::string ParseProxyServer(const std::string& value);
  void SplitProxySpec(const std::string& spec, std::string* server, std::string* user,
                      plat::SecretBytes* password);

  std::string m_rawHeaders;
  std::list<std::string> m_headers;

 private:
  BOOL Send(BOOL secure, int verb, const char* proxy, const char* server, const char* object,
            const void* body, DWORD body_length, const plat::HttpBodySource* source,
            const plat::HttpBodySink* sink, char** response, int* response_length);
  // The request of one call: false with *failure set when the arguments make none.
  bool BuildRequest(BOOL secure, int verb, const char* proxy, const char* server,
                    const char* object, plat::HttpTransferRequest* request,
                    const char** failure) const;
};

}  // namespace dorvik
