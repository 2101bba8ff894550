// Parsing of http and https URLs for the network helpers and the cookie store.
#include "platform/inet/url.h"

#include <cctype>

namespace plat {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

bool IsHostCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_';
}

Status Invalid(const std::string& text, const char* cause) {
  return Status::Error(kErrorInvalidParameter, "URL \"" + text + "\": " + cause);
}

}  // namespace

Result<std::uint16_t> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) {
    return Status::Error(kErrorInvalidParameter, "port \"" + text + "\"");
  }
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return Status::Error(kErrorInvalidParameter, "port \"" + text + "\"");
    }
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value == 0 || value > 65535) {
    return Status::Error(kErrorInvalidParameter, "port \"" + text + "\" out of range");
  }
  return static_cast<std::uint16_t>(value);
}

Result<Url> ParseUrl(const std::string& text, MissingScheme missing) {
  Url url;
  std::size_t pos = 0;
  if (StartsWithNoCase(text, "https://")) {
    url.secure = true;
    pos = 8;
  } else if (StartsWithNoCase(text, "http://")) {
    pos = 7;
  } else if (text.find("://") != std::string::npos || missing == MissingScheme::Refuse) {
    return Invalid(text, "scheme is not http or https");
  } else {
    url.secure = missing == MissingScheme::Https;
  }
  std::size_t end = text.find_first_of("/?#", pos);
  std::string authority = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  if (authority.find('@') != std::string::npos) {
    return Invalid(text, "user information is not accepted");
  }
  std::size_t colon = authority.find(':');
  url.host = authority.substr(0, colon);
  if (url.host.empty()) {
    return Invalid(text, "no host");
  }
  for (char c : url.host) {
    if (!IsHostCharacter(c)) {
      return Invalid(text, "bad character in host");
    }
  }
  if (colon != std::string::npos) {
    Result<std::uint16_t> port = ParsePort(authority.substr(colon + 1));
    if (!port.ok()) {
      return Invalid(text, "bad port");
    }
    url.port = port.value();
    url.explicit_port = true;
  } else {
    url.port = url.secure ? 443 : 80;
  }
  if (end != std::string::npos) {
    url.object = text.substr(end);
    std::size_t hash = url.object.find('#');
    if (hash != std::string::npos) {
      url.object.erase(hash);
    }
    if (url.object.empty() || url.object[0] != '/') {
      url.object.insert(0, "/");
    }
  }
  for (char c : url.object) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      return Invalid(text, "control character or blank in path");
    }
  }
  return url;
}

}  // namespace plat
