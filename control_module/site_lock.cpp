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

std::optional<std::string> UrlHost(const std::string& url) {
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
  std::size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']') == std::string::npos) {
    authority = authority.substr(0, colon);
  }
  while (!authority.empty() && authority.back() == '.') {
    authority.pop_back();  // "portal.example." names the same host
  }
  if (authority.empty()) {
    return std::nullopt;
  }
  return Lower(authority);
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
  std::optional<std::string> host = UrlHost(Utf16ToGbk(*m_site));
  if (!host) {
    return E_ACCESSDENIED;
  }
  for (const std::string& allowed : AllowedSites()) {
    if (*host == allowed) {
      return S_OK;
    }
  }
  return E_ACCESSDENIED;
}

}  // namespace control_module
