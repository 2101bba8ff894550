// The requests of one transfer as libcurl sends them: the first one and those redirects lead
// to, each with its method, body and header lines.
#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

#include "platform/inet/curl_options_internal.h"
#include "platform/inet/http_transfer.h"
#include "platform/inet/url.h"

namespace plat {
namespace detail {

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// One request of a transfer: the first, or one a redirect leads to.
struct Hop {
  std::string url_text;
  Url url;
  std::string method;
  bool with_body = true;  // the request's body is sent (a redirect to GET drops it)
};

// The first request: the caller's method, host, port and object. False when one of them, the
// user agent or the proxy's name cannot be sent.
bool FirstHop(const HttpTransferRequest& request, Hop* hop);

// Same scheme, host (in any case) and port.
bool SameOrigin(const Url& a, const Url& b);

// Where a followed redirect leads and with which method: 303 turns everything but HEAD into
// GET, 301 and 302 turn POST into GET (as browsers and WinInet do); 307 and 308 keep both
// method and body.
Hop NextHop(const Hop& hop, long status, const std::string& location, const Url& location_url);

// The method and body of hop. Requires: a hop after the first has rewound a body source.
void ApplyMethod(CurlOptions& options, const HttpTransferRequest& request, const Hop& hop);

// The caller's header lines for one hop, with what keeps libcurl's own additions out.
// Credentials and cookies the caller wrote itself go only to the origin it asked for.
// False when a line cannot be sent (a lone CR or a NUL in it).
bool BuildHeaderList(const HttpTransferRequest& request, const Hop& hop, bool same_origin,
                     CurlHeaderList* header_list);

}  // namespace detail
}  // namespace plat
