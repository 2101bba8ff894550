// The cookie store file: one cookie a line, "domain TAB path TAB secure TAB name TAB value",
// then "TAB expiry" (seconds since 1970 UTC) for a cookie the server gave a lifetime; rewritten
// as a whole through a temporary file under a machine-wide lock. Lines of five fields, as
// stores written before expiry was kept hold them, are cookies that never expire.
#include "platform/inet/cookie_store.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/machine/file_system.h"
#include "platform/inet/cookie_date.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

struct Cookie {
  std::string domain;  // a leading "." matches sub-domains too
  std::string path;
  bool secure = false;
  std::string name;
  std::string value;
  std::optional<std::int64_t> expiry_seconds;  // none: kept until replaced or deleted
};

// Longer lifetimes are cut here, so that adding the present time cannot overflow.
constexpr std::int64_t kLongestLifetimeSeconds = 1000000000000;  // some 31700 years

std::int64_t NowSeconds() { return CurrentMachine().clock().UtcNowMicros() / 1000000; }

// A cookie whose expiry is now or earlier is gone (Max-Age 0 expires at once).
bool Expired(const Cookie& cookie, std::int64_t now_seconds) {
  return cookie.expiry_seconds.has_value() && *cookie.expiry_seconds <= now_seconds;
}

bool ReadSeconds(const std::string& text, std::int64_t* seconds) {
  if (text.empty() || text.size() > 18) {
    return false;
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  *seconds = value;
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) {
    return "";
  }
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool HasControl(const std::string& text) {
  for (char c : text) {
    if (c == '\t' || c == '\r' || c == '\n' || c == '\0') {
      return true;
    }
  }
  return false;
}

Result<std::string> StorePath() {
  Machine& machine = CurrentMachine();
  Result<std::string> folder = machine.ResolvePath(machine.UserProfile() + "\\Cookies");
  if (!folder.ok()) {
    return folder.status();
  }
  Status made = machine.fs().CreateFolder(folder.value());
  if (!made.ok() && !made.Is(kErrorAlreadyExists)) {
    return made;
  }
  return folder.value() + "/cookies.txt";
}

std::vector<Cookie> LoadCookies(const std::string& path) {
  std::vector<Cookie> cookies;
  Result<std::string> text = ReadWholeFile(CurrentMachine().fs(), path);
  if (!text.ok()) {
    return cookies;
  }
  std::size_t pos = 0;
  const std::string& all = text.value();
  while (pos < all.size()) {
    std::size_t end = all.find('\n', pos);
    std::string line = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? all.size() : end + 1;
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) {
        break;
      }
      start = tab + 1;
    }
    if (fields.size() == 5 || fields.size() == 6) {
      Cookie cookie{fields[0], fields[1], fields[2] == "1", fields[3], fields[4], std::nullopt};
      if (fields.size() == 6) {
        std::int64_t seconds = 0;
        if (!ReadSeconds(fields[5], &seconds)) {
          continue;  // a damaged line is dropped, never taken for a cookie without expiry
        }
        cookie.expiry_seconds = seconds;
      }
      cookies.push_back(cookie);
    }
  }
  return cookies;
}

Status SaveCookies(const std::string& path, const std::vector<Cookie>& cookies) {
  std::string text;
  for (const Cookie& cookie : cookies) {
    text += cookie.domain + "\t" + cookie.path + "\t" + (cookie.secure ? "1" : "0") + "\t" +
            cookie.name + "\t" + cookie.value;
    if (cookie.expiry_seconds.has_value()) {
      text += "\t" + std::to_string(*cookie.expiry_seconds);
    }
    text += "\n";
  }
  return WriteFileAtomically(CurrentMachine().fs(), path, text.data(), text.size());
}

bool DomainMatches(const std::string& domain, const std::string& host) {
  std::string lower_host = Lower(host);
  if (!domain.empty() && domain[0] == '.') {
    std::string bare = domain.substr(1);
    return lower_host == bare ||
           (lower_host.size() > domain.size() &&
            lower_host.compare(lower_host.size() - domain.size(), domain.size(), domain) == 0);
  }
  return lower_host == domain;
}

bool PathMatches(const std::string& cookie_path, const std::string& object) {
  std::string path = object.substr(0, object.find('?'));
  if (path.compare(0, cookie_path.size(), cookie_path) != 0) {
    return false;
  }
  return path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         path[cookie_path.size()] == '/';
}

std::string DefaultPath(const std::string& object) {
  std::string path = object.substr(0, object.find('?'));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

// Runs change on the stored cookies under the machine's cookie lock and writes them back.
template <typename Change>
Status UpdateStore(Change change) {
  Result<std::string> path = StorePath();
  if (!path.ok()) {
    return path.status();
  }
  Machine& machine = CurrentMachine();
  Result<std::unique_ptr<FileLock>> lock =
      machine.fs().Lock(machine.RunFolder() + "/cookies.lock", LockWait::Block);
  if (!lock.ok()) {
    return lock.status();
  }
  std::vector<Cookie> cookies = LoadCookies(path.value());
  change(cookies);
  std::int64_t now = NowSeconds();
  std::vector<Cookie> live;
  for (Cookie& cookie : cookies) {
    if (!Expired(cookie, now)) {
      live.push_back(std::move(cookie));
    }
  }
  return SaveCookies(path.value(), live);
}

bool ParseSetCookie(const Url& url, const std::string& set_cookie, Cookie* cookie,
                    bool* remove) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t semicolon = set_cookie.find(';', start);
    parts.push_back(set_cookie.substr(
        start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) {
      break;
    }
    start = semicolon + 1;
  }
  std::size_t equals = parts[0].find('=');
  if (equals == std::string::npos) {
    return false;
  }
  cookie->name = Trim(parts[0].substr(0, equals));
  cookie->value = Trim(parts[0].substr(equals + 1));
  if (cookie->name.empty() || HasControl(cookie->name) || HasControl(cookie->value)) {
    return false;
  }
  cookie->domain = Lower(url.host);
  cookie->path = DefaultPath(url.object);
  std::optional<std::int64_t> expires;
  std::optional<std::int64_t> max_age;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::size_t eq = parts[i].find('=');
    std::string name = Lower(Trim(parts[i].substr(0, eq)));
    std::string value = eq == std::string::npos ? "" : Trim(parts[i].substr(eq + 1));
    if (name == "domain" && !value.empty() && !HasControl(value)) {
      std::string domain = Lower(value[0] == '.' ? value : "." + value);
      if (!DomainMatches(domain, url.host)) {
        return false;  // a server may not set cookies for another site
      }
      cookie->domain = domain;
    } else if (name == "path" && !value.empty() && value[0] == '/' && !HasControl(value)) {
      cookie->path = value;
    } else if (name == "secure") {
      cookie->secure = true;
    } else if (name == "expires") {
      std::int64_t seconds = 0;
      if (ParseCookieDate(value, &seconds)) {
        expires = seconds;
      }
    } else if (name == "max-age") {
      // RFC 6265, 5.2.2: anything but an optional "-" and digits is ignored.
      bool negative = !value.empty() && value[0] == '-';
      std::string digits = negative ? value.substr(1) : value;
      std::int64_t seconds = 0;
      if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
        if (negative) {
          max_age = 0;
        } else if (digits.size() > 12 || !ReadSeconds(digits, &seconds) ||
                   seconds > kLongestLifetimeSeconds) {
          max_age = kLongestLifetimeSeconds;
        } else {
          max_age = seconds;
        }
      }
    }
  }
  // Max-Age wins over Expires wherever each stands (RFC 6265, 5.3, step 3).
  std::int64_t now = NowSeconds();
  if (max_age.has_value()) {
    cookie->expiry_seconds = now + *max_age;
  } else if (expires.has_value()) {
    cookie->expiry_seconds = *expires;
  }
  *remove = Expired(*cookie, now);
  return true;
}

void Replace(std::vector<Cookie>& cookies, const Cookie& cookie, bool remove) {
  for (auto it = cookies.begin(); it != cookies.end(); ++it) {
    if (it->name == cookie.name && it->domain == cookie.domain && it->path == cookie.path) {
      if (remove) {
        cookies.erase(it);
      } else {
        *it = cookie;
      }
      return;
    }
  }
  if (!remove) {
    cookies.push_back(cookie);
  }
}

}  // namespace

std::string CookieHeaderFor(const Url& url) {
  Result<std::string> path = StorePath();
  if (!path.ok()) {
    return "";
  }
  std::string header;
  std::int64_t now = NowSeconds();
  for (const Cookie& cookie : LoadCookies(path.value())) {
    if (!Expired(cookie, now) && DomainMatches(cookie.domain, url.host) && PathMatches(cookie.path, url.object) &&
        (!cookie.secure || url.secure)) {
      if (!header.empty()) {
        header += "; ";
      }
      header += cookie.name + "=" + cookie.value;
    }
  }
  return header;
}

void StoreSetCookie(const Url& url, const std::string& set_cookie) {
  Cookie cookie;
  bool remove = false;
  if (!ParseSetCookie(url, set_cookie, &cookie, &remove)) {
    return;
  }
  (void)UpdateStore([&](std::vector<Cookie>& cookies) { Replace(cookies, cookie, remove); });
}

BOOL InternetGetCookieA(const char* url, const char* cookie_name, char* data, DWORD* size) {
  if (url == nullptr || size == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  Result<Url> parsed = ParseUrl(url);
  if (!parsed.ok()) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string text = CookieHeaderFor(parsed.value());
  if (cookie_name != nullptr) {
    std::string wanted = std::string(cookie_name) + "=";
    std::string found;
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = text.find("; ", pos);
      std::string one = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      if (one.compare(0, wanted.size(), wanted) == 0) {
        found = one;
        break;
      }
      if (end == std::string::npos) {
        break;
      }
      pos = end + 2;
    }
    text = found;
  }
  if (text.empty()) {
    SetLastError(kErrorNoMoreItems);
    return 0;
  }
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (data == nullptr) {
    *size = needed;
    return 1;
  }
  if (*size < needed) {
    *size = needed;
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  std::memcpy(data, text.c_str(), needed);
  *size = needed;
  return 1;
}

BOOL InternetSetCookieA(const char* url, const char* cookie_name, const char* data) {
  if (url == nullptr || data == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  Result<Url> parsed = ParseUrl(url);
  if (!parsed.ok()) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string text = cookie_name != nullptr ? std::string(cookie_name) + "=" + data : data;
  Cookie cookie;
  bool remove = false;
  if (!ParseSetCookie(parsed.value(), text, &cookie, &remove)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  Status saved =
      UpdateStore([&](std::vector<Cookie>& cookies) { Replace(cookies, cookie, remove); });
  if (!saved.ok()) {
    SetLastError(saved.code());
    return 0;
  }
  return 1;
}

}  // namespace plat
