// What the cookie store and the Set-Cookie reader share: one stored cookie, and the rules of
// RFC 6265 that decide whether a cookie is accepted from a URL and sent to one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/inet/url.h"

namespace plat {
namespace detail {

struct Cookie {
  std::string domain;  // a leading "." matches sub-domains too; without it, that host only
  std::string path;
  bool secure = false;
  std::string name;
  std::string value;
  std::optional<std::int64_t> expiry_seconds;  // none: kept until replaced or deleted
};

enum class SetCookieOutcome {
  Store,   // *cookie replaces the stored one of its name, domain and path, or is added
  Delete,  // its lifetime has already ended: the stored one of that identity goes
  Refuse,  // not a cookie, or one that url may not set
};

// Reads one Set-Cookie field (or InternetSetCookieA's text) received from url at now_seconds.
// The last Domain and the last Path attribute decide; an empty or relative Path gives the
// default path. A Domain attribute is refused unless url's host domain-matches it; a host that
// is an IP address or a Domain that is a public suffix gives a host-only cookie when they are
// the host itself, and is refused otherwise. Max-Age wins over Expires.
SetCookieOutcome ParseSetCookie(const Url& url, const std::string& set_cookie,
                                std::int64_t now_seconds, Cookie* cookie);

// Whether cookie is sent to url at now_seconds: not expired, its domain matches url's host (by
// suffix only for a name, never for an IP address), its path matches, Secure only over TLS.
bool CookieApplies(const Cookie& cookie, const Url& url, std::int64_t now_seconds);

bool Expired(const Cookie& cookie, std::int64_t now_seconds);

}  // namespace detail
}  // namespace plat
