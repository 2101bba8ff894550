// Loading a page or a script the way the browser does on the emulated machine: http and https
// through the layer's transfer (Internet Explorer's proxy settings, the machine's cookie store,
// certificate checks), file URLs from the machine's drives (drive letters, or the host's "/"
// which is drive Z:). Redirects are followed here so the page knows its final address. Text in
// GBK (by the Content-Type charset or a <meta> charset) is turned into UTF-8 for the parser and
// the engine.
#pragma once

#include <string>

#include "tools/pagehost/page_url.h"

namespace pagehost {

struct FetchResult {
  bool ok = false;
  PageUrl url;        // the final address, after redirects
  int status_code = 0;
  std::string text;   // UTF-8
  std::string error;  // why it failed: the transfer's text, or the status
};

// Requires: a current machine. Pages larger than kMaxPageBytes are refused.
FetchResult FetchPage(const PageUrl& url);

constexpr std::size_t kMaxPageBytes = 16u * 1024 * 1024;

}  // namespace pagehost
