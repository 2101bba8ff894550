// The cookie text is split into its entries first, so a name is never found inside another
// cookie's name or value ("XOA.USID=", "a=OA.USID").
#include "channel/control/cookie_value.h"

#include <vector>

#include "platform/inet/cookie_store.h"

namespace vexaclient {
namespace {

// The store keeps at most 50 cookies a host; this bounds a store file made by hand.
constexpr plat::DWORD kMaxCookieTextBytes = 1 << 20;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return "";
  }
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string CookieValueIn(const std::string& cookie_text, const std::string& name) {
  std::size_t start = 0;
  while (start <= cookie_text.size()) {
    std::size_t end = cookie_text.find(';', start);
    if (end == std::string::npos) {
      end = cookie_text.size();
    }
    const std::string entry = Trimmed(cookie_text.substr(start, end - start));
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos && Trimmed(entry.substr(0, equals)) == name) {
      return entry.substr(equals + 1);
    }
    start = end + 1;
  }
  return "";
}

std::string GetCookieValue(const std::string& url, const std::string& name) {
  plat::DWORD size = 0;
  if (!plat::InternetGetCookieA(url.c_str(), nullptr, nullptr, &size) || size == 0 ||
      size > kMaxCookieTextBytes) {
    return "";
  }
  std::vector<char> text(size);
  if (!plat::InternetGetCookieA(url.c_str(), nullptr, text.data(), &size) || size == 0) {
    return "";
  }
  return CookieValueIn(std::string(text.data()), name);
}

}  // namespace vexaclient
