// The cookie store file: one cookie a line, "domain TAB path TAB secure TAB name TAB value",
// then "TAB expiry" (seconds since 1970 UTC) for a cookie the server gave a lifetime; rewritten
// as a whole through a temporary file under a machine-wide lock, once for each response. Lines
// stand in the order the cookies were created, which decides the order they are sent in and
// which go first when the store is full. Lines of five fields, as stores written before expiry
// was kept hold them, are cookies that never expire.
#include "platform/inet/cookie_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/machine/file_system.h"
#include "platform/inet/cookie_internal.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

using detail::Cookie;
using detail::SetCookieOutcome;

// What browsers keep at most: a flood of cookies pushes out the oldest instead of growing the
// store without end.
constexpr std::size_t kMaxCookiesPerHost = 50;
constexpr std::size_t kMaxCookies = 3000;

std::int64_t NowSeconds(Machine& machine) { return machine.clock().UtcNowMicros() / 1000000; }

bool ReadSeconds(const std::string& text, std::int64_t* seconds) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *seconds = std::stoll(text);
  return true;
}

Result<std::string> StorePath(Machine& machine) {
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

std::vector<Cookie> LoadCookies(Machine& machine, const std::string& path) {
  std::vector<Cookie> cookies;
  Result<std::string> text = ReadWholeFile(machine.fs(), path);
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

Status SaveCookies(Machine& machine, const std::string& path,
                   const std::vector<Cookie>& cookies) {
  std::string text;
  for (const Cookie& cookie : cookies) {
    text += cookie.domain + "\t" + cookie.path + "\t" + (cookie.secure ? "1" : "0") + "\t" +
            cookie.name + "\t" + cookie.value;
    if (cookie.expiry_seconds.has_value()) {
      text += "\t" + std::to_string(*cookie.expiry_seconds);
    }
    text += "\n";
  }
  return WriteFileAtomically(machine.fs(), path, text.data(), text.size());
}

// Drops expired cookies, then the oldest beyond the caps: the newest are counted first.
std::vector<Cookie> Keepers(std::vector<Cookie> cookies, std::int64_t now_seconds) {
  std::vector<bool> keep(cookies.size(), false);
  std::map<std::string, std::size_t> per_host;
  std::size_t total = 0;
  for (std::size_t i = cookies.size(); i-- > 0;) {
    const Cookie& cookie = cookies[i];
    if (detail::Expired(cookie, now_seconds) || total == kMaxCookies) {
      continue;
    }
    std::size_t dot = cookie.domain.find_first_not_of('.');
    std::size_t& count = per_host[dot == std::string::npos ? "" : cookie.domain.substr(dot)];
    if (count < kMaxCookiesPerHost) {
      ++count;
      ++total;
      keep[i] = true;
    }
  }
  std::vector<Cookie> kept;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    if (keep[i]) {
      kept.push_back(std::move(cookies[i]));
    }
  }
  return kept;
}

// Runs change on the stored cookies under the machine's cookie lock and writes them back.
template <typename Change>
Status UpdateStore(Machine& machine, Change change) {
  Result<std::string> path = StorePath(machine);
  if (!path.ok()) {
    return path.status();
  }
  Result<std::unique_ptr<FileLock>> lock =
      machine.fs().Lock(machine.RunFolder() + "/cookies.lock", LockWait::Block);
  if (!lock.ok()) {
    return lock.status();
  }
  std::vector<Cookie> cookies = LoadCookies(machine, path.value());
  change(cookies);
  return SaveCookies(machine, path.value(), Keepers(std::move(cookies), NowSeconds(machine)));
}

// A cookie that replaces another keeps the place, and so the creation time, of the one it
// replaces (RFC 6265, 5.3, step 11).
void Apply(std::vector<Cookie>& cookies, const Cookie& cookie, SetCookieOutcome outcome) {
  for (auto it = cookies.begin(); it != cookies.end(); ++it) {
    if (it->name == cookie.name && it->domain == cookie.domain && it->path == cookie.path) {
      if (outcome == SetCookieOutcome::Delete) {
        cookies.erase(it);
      } else {
        *it = cookie;
      }
      return;
    }
  }
  if (outcome == SetCookieOutcome::Store) {
    cookies.push_back(cookie);
  }
}

}  // namespace

std::string CookieStore::HeaderFor(const Url& url) const {
  Result<std::string> path = StorePath(m_machine);
  if (!path.ok()) {
    return "";
  }
  std::int64_t now = NowSeconds(m_machine);
  std::vector<Cookie> applying;
  for (Cookie& cookie : LoadCookies(m_machine, path.value())) {
    if (detail::CookieApplies(cookie, url, now)) {
      applying.push_back(std::move(cookie));
    }
  }
  // Longer paths first; among equal lengths the store's order, which is the creation order
  // (RFC 6265, 5.4, step 2).
  std::stable_sort(applying.begin(), applying.end(), [](const Cookie& a, const Cookie& b) {
    return a.path.size() > b.path.size();
  });
  std::string header;
  for (const Cookie& cookie : applying) {
    if (!header.empty()) {
      header += "; ";
    }
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

void CookieStore::StoreSetCookies(const Url& url, const std::vector<std::string>& set_cookies) {
  std::int64_t now = NowSeconds(m_machine);
  std::vector<std::pair<Cookie, SetCookieOutcome>> parsed;
  for (const std::string& set_cookie : set_cookies) {
    Cookie cookie;
    SetCookieOutcome outcome = detail::ParseSetCookie(url, set_cookie, now, &cookie);
    if (outcome != SetCookieOutcome::Refuse) {
      parsed.emplace_back(std::move(cookie), outcome);
    }
  }
  if (parsed.empty()) {
    return;
  }
  (void)UpdateStore(m_machine, [&](std::vector<Cookie>& cookies) {
    for (const auto& [cookie, outcome] : parsed) {
      Apply(cookies, cookie, outcome);
    }
  });
}

Status CookieStore::SetCookie(const Url& url, const std::string& text) {
  Cookie cookie;
  SetCookieOutcome outcome = detail::ParseSetCookie(url, text, NowSeconds(m_machine), &cookie);
  if (outcome == SetCookieOutcome::Refuse) {
    return Status::Error(kErrorInvalidParameter, "cookie refused");
  }
  return UpdateStore(m_machine,
                     [&](std::vector<Cookie>& cookies) { Apply(cookies, cookie, outcome); });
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
  std::string text = CookieStore(CurrentMachine()).HeaderFor(parsed.value());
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
  Status saved = CookieStore(CurrentMachine()).SetCookie(parsed.value(), text);
  if (!saved.ok()) {
    SetLastError(saved.code());
    return 0;
  }
  return 1;
}

}  // namespace plat
