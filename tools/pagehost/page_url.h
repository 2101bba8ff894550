// Page addresses as the browser handles them: taken apart into the parts window.location shows,
// and relative references (script src, links, navigation) resolved against the page's address
// (RFC 3986, 5.2). Schemes the page host loads: http, https, file.
#pragma once

#include <optional>
#include <string>

namespace pagehost {

struct PageUrl {
  std::string scheme;     // lower case, without ":"
  std::string authority;  // "host[:port]" as written (lower-cased host); "" for file URLs
  std::string path;       // with its leading "/"
  std::string query;      // with its "?", or ""
  std::string fragment;   // with its "#", or ""

  std::string Host() const;  // authority without the port
  std::string Port() const;  // "" when none is written
  std::string Text() const;  // the whole address
};

// An absolute address with a scheme; nullopt when text has none or no path can be made.
std::optional<PageUrl> ParsePageUrl(const std::string& text);
// reference resolved against base; nullopt when the result is not a usable address.
std::optional<PageUrl> ResolvePageUrl(const PageUrl& base, const std::string& reference);

}  // namespace pagehost
