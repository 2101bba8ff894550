// Reading Set-Cookie fields and matching cookies to URLs as RFC 6265 (sections 5.1.3, 5.1.4,
// 5.2 and 5.3) and browsers do. Public suffixes come from libpsl's built-in list, so a server
// can never set a cookie for "com" or "com.cn" and so for every site under it.
#include "platform/inet/cookie_internal.h"

#include <arpa/inet.h>

#include <cctype>
#include <vector>

#include <libpsl.h>

#include "platform/inet/cookie_date.h"
#include "platform/inet/inet_text.h"

namespace plat {
namespace detail {
namespace {

// Longer lifetimes are cut here, so that adding the present time cannot overflow.
constexpr std::int64_t kLongestLifetimeSeconds = 1000000000000;  // some 31700 years

bool ReadSeconds(const std::string& text, std::int64_t* seconds) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  std::int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
  }
  *seconds = value;
  return true;
}

// Tabs and line ends would break the store's lines.
bool HasControl(const std::string& text) {
  return text.find_first_of(std::string("\t\r\n\0", 4)) != std::string::npos;
}

bool IsIpAddress(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The built-in list needs no file; should a build of libpsl come without one, the system's copy
// is read once and kept for the process, as the library intends.
bool IsPublicSuffix(const std::string& domain) {
  static const psl_ctx_t* const psl = [] {
    const psl_ctx_t* builtin = psl_builtin();
    return builtin != nullptr ? builtin : psl_latest(nullptr);
  }();
  if (psl == nullptr) {
    // Without a list, a single label is the only suffix that can be told.
    return domain.find('.') == std::string::npos;
  }
  return psl_is_public_suffix2(psl, domain.c_str(), PSL_TYPE_ANY) != 0;
}

std::string DefaultPath(const std::string& object) {
  std::string path = object.substr(0, object.find_first_of("?#"));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

std::vector<std::string> SplitAttributes(const std::string& set_cookie) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t semicolon = set_cookie.find(';', start);
    parts.push_back(set_cookie.substr(
        start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) {
      return parts;
    }
    start = semicolon + 1;
  }
}

// The stored domain for a Domain attribute (lower case, without its leading dot) sent by host:
// "." + domain for a domain cookie, host for a host-only one, "" when host may not set it.
std::string DomainFor(const std::string& host, const std::string& domain) {
  if (IsIpAddress(host) || IsPublicSuffix(domain)) {
    return domain == host ? host : "";
  }
  bool matches = host == domain ||
                 (host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
                  host.compare(host.size() - domain.size(), domain.size(), domain) == 0);
  return matches ? "." + domain : "";
}

std::optional<std::int64_t> ReadMaxAge(const std::string& value) {
  // RFC 6265, 5.2.2: anything but an optional "-" and digits is ignored.
  bool negative = !value.empty() && value[0] == '-';
  std::string digits = negative ? value.substr(1) : value;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  if (negative) {
    return 0;
  }
  std::int64_t seconds = 0;
  if (digits.size() > 12 || !ReadSeconds(digits, &seconds) || seconds > kLongestLifetimeSeconds) {
    return kLongestLifetimeSeconds;
  }
  return seconds;
}

}  // namespace

bool Expired(const Cookie& cookie, std::int64_t now_seconds) {
  return cookie.expiry_seconds.has_value() && *cookie.expiry_seconds <= now_seconds;
}

SetCookieOutcome ParseSetCookie(const Url& url, const std::string& set_cookie,
                                std::int64_t now_seconds, Cookie* cookie) {
  std::vector<std::string> parts = SplitAttributes(set_cookie);
  std::size_t equals = parts[0].find('=');
  if (equals == std::string::npos) {
    return SetCookieOutcome::Refuse;
  }
  cookie->name = TrimBlanks(parts[0].substr(0, equals));
  cookie->value = TrimBlanks(parts[0].substr(equals + 1));
  if (cookie->name.empty() || HasControl(cookie->name) || HasControl(cookie->value)) {
    return SetCookieOutcome::Refuse;
  }
  std::string host = LowerAscii(url.host);
  std::optional<std::string> domain_attribute;
  std::optional<std::string> path_attribute;
  std::optional<std::int64_t> expires;
  std::optional<std::int64_t> max_age;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::size_t eq = parts[i].find('=');
    std::string name = LowerAscii(TrimBlanks(parts[i].substr(0, eq)));
    std::string value = eq == std::string::npos ? "" : TrimBlanks(parts[i].substr(eq + 1));
    if (name == "domain") {
      // An empty Domain is ignored as a whole (RFC 6265, 5.2.3); otherwise the last one counts.
      if (!value.empty()) {
        domain_attribute = LowerAscii(value[0] == '.' ? value.substr(1) : value);
      }
    } else if (name == "path") {
      path_attribute = value;
    } else if (name == "secure") {
      cookie->secure = true;
    } else if (name == "expires") {
      std::int64_t seconds = 0;
      if (ParseCookieDate(value, &seconds)) {
        expires = seconds;
      }
    } else if (name == "max-age") {
      if (std::optional<std::int64_t> seconds = ReadMaxAge(value)) {
        max_age = seconds;
      }
    }
  }
  cookie->domain = host;
  if (domain_attribute.has_value()) {
    cookie->domain = domain_attribute->empty() || HasControl(*domain_attribute)
                         ? ""
                         : DomainFor(host, *domain_attribute);
    if (cookie->domain.empty()) {
      return SetCookieOutcome::Refuse;  // a server may not set cookies for another site
    }
  }
  bool usable_path = path_attribute.has_value() && !path_attribute->empty() &&
                     (*path_attribute)[0] == '/' && !HasControl(*path_attribute);
  cookie->path = usable_path ? *path_attribute : DefaultPath(url.object);
  // Max-Age wins over Expires wherever each stands (RFC 6265, 5.3, step 3).
  if (max_age.has_value()) {
    cookie->expiry_seconds = now_seconds + *max_age;
  } else if (expires.has_value()) {
    cookie->expiry_seconds = *expires;
  }
  return Expired(*cookie, now_seconds) ? SetCookieOutcome::Delete : SetCookieOutcome::Store;
}

bool CookieApplies(const Cookie& cookie, const Url& url, std::int64_t now_seconds) {
  if (Expired(cookie, now_seconds) || (cookie.secure && !url.secure)) {
    return false;
  }
  std::string host = LowerAscii(url.host);
  if (!cookie.domain.empty() && cookie.domain[0] == '.') {
    const std::string& domain = cookie.domain;  // with its dot, so a suffix ends at a label
    bool matches = host == domain.substr(1) ||
                   (!IsIpAddress(host) && host.size() > domain.size() &&
                    host.compare(host.size() - domain.size(), domain.size(), domain) == 0);
    if (!matches) {
      return false;
    }
  } else if (host != cookie.domain) {
    return false;
  }
  std::string path = url.object.substr(0, url.object.find_first_of("?#"));
  const std::string& cookie_path = cookie.path;
  if (cookie_path.empty()) {
    return true;  // a damaged line of an old store: as "/"
  }
  if (path.compare(0, cookie_path.size(), cookie_path) != 0) {
    return false;
  }
  return path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         path[cookie_path.size()] == '/';
}

}  // namespace detail
}  // namespace plat
