// The allowed-sites check.
#include "control_module/site_lock.h"

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace control_module {

using namespace plat;  // NOLINT: the Windows names

namespace {

constexpr char kServerHostSetting[] = "server_host";
constexpr char kDefaultPortalHost[] = "portal.vexa.example";

std::string Lower(const std::string& text) { return GbkAsciiLower(text); }

// A port as written in an address: 1 to 65535 in decimal digits, no sign or leading zero.
std::optional<std::uint16_t> ReadPort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text[0] == '0' ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  unsigned long value = std::stoul(text);
  if (value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::vector<std::string> AllowedSites() {
  const MachineSettings& settings = CurrentMachine().settings();
  std::string list = settings.Get(kAllowedSitesSection, kAllowedSitesSetting, "");
  if (!settings.Has(kAllowedSitesSection, kAllowedSitesSetting)) {
    list = settings.Get(kAllowedSitesSection, kServerHostSetting, kDefaultPortalHost);
  }
  std::vector<std::string> sites;
  std::string current;
  for (char c : list + ",") {
    if (c == ',' || c == ';' || c == ' ' || c == '\t') {
      if (!current.empty()) {
        sites.push_back(Lower(current));
      }
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return sites;
}

std::optional<SiteAddress> UrlSite(const std::string& url) {
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) {
    return std::nullopt;
  }
  std::string scheme = Lower(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return std::nullopt;
  }
  std::size_t start = scheme_end + 3;
  std::size_t end = url.find_first_of("/?#\\", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    authority = authority.substr(at + 1);
  }
  SiteAddress site{"", scheme == "https" ? std::uint16_t{443} : std::uint16_t{80}};
  std::size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']') == std::string::npos) {
    std::optional<std::uint16_t> port = ReadPort(authority.substr(colon + 1));
    if (!port) {
      return std::nullopt;
    }
    site.port = *port;
    authority = authority.substr(0, colon);
  }
  while (!authority.empty() && authority.back() == '.') {
    authority.pop_back();  // "portal.example." names the same host
  }
  if (authority.empty()) {
    return std::nullopt;
  }
  site.host = Lower(authority);
  return site;
}

std::optional<std::string> UrlHost(const std::string& url) {
  std::optional<SiteAddress> site = UrlSite(url);
  return site ? std::optional<std::string>(site->host) : std::nullopt;
}

bool SiteAllowed(const std::string& entry, const SiteAddress& site) {
  std::size_t colon = entry.rfind(':');
  if (colon == std::string::npos || entry.find(']') != std::string::npos) {
    return entry == site.host;
  }
  std::optional<std::uint16_t> port = ReadPort(entry.substr(colon + 1));
  return port && entry.compare(0, colon, site.host) == 0 && colon == site.host.size() &&
         *port == site.port;
}

HRESULT SiteLock::SetSiteUrl(LPCOLESTR url) {
  // Only NULL means "no page". An empty URL still comes from a page host, for a page whose
  // address it could not tell; letting it count as no site would lift the check for that page.
  if (url == nullptr) {
    m_site.reset();
  } else {
    m_site = std::u16string(url);
  }
  return S_OK;
}

HRESULT SiteLock::GetSiteUrl(BSTR* url) const {
  if (url == nullptr) {
    return E_POINTER;
  }
  *url = m_site ? BstrFromUtf16(*m_site) : nullptr;
  return S_OK;
}

HRESULT SiteLock::CheckAccess() const {
  if (!m_site) {
    return S_OK;
  }
  std::optional<SiteAddress> site = UrlSite(Utf16ToGbk(*m_site));
  if (!site) {
    return E_ACCESSDENIED;
  }
  for (const std::string& allowed : AllowedSites()) {
    if (SiteAllowed(allowed, *site)) {
      return S_OK;
    }
  }
  return E_ACCESSDENIED;
}

}  // namespace control_module
