// URLs as the network helpers and the cookie calls take them apart: the scheme only at the
// start and without regard to case, the host, an explicit port, the path with its query. TLS is
// used if and only if the scheme is https.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/status.h"

namespace plat {

struct Url {
  bool secure = false;       // scheme https
  std::string host;          // never empty
  std::uint16_t port = 0;    // explicit or the scheme's default
  bool explicit_port = false;
  std::string object = "/";  // path and query, always with its leading "/"
};

// Parses "http://host[:port][/object]" or "https://...". A text without a scheme is refused
// unless default_secure says what it means (the schemeless addresses some callers store).
// Errors: kErrorInvalidParameter for an empty host, a port that is not 1..65535 in decimal,
// an unknown scheme, user information or characters that cannot be in a host name.
enum class MissingScheme { Refuse, Http, Https };
Result<Url> ParseUrl(const std::string& text, MissingScheme missing = MissingScheme::Refuse);

// Reads a decimal port; refuses anything but 1..65535 written in digits only.
Result<std::uint16_t> ParsePort(const std::string& text);

}  // namespace plat
