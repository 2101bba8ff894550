// The allowed-sites check of every control registered as safe for scripting: a page whose site
// is not one of the machine's allowed portal sites gets E_ACCESSDENIED and nothing runs. An
// object that was never given a site (or whose site was cleared with NULL) was created by a
// program of the suite, not by a page, and is not restricted. The page host always gives the
// controls it creates the page's URL, as a string even when it is empty, so an empty or
// unreadable site is a page's and is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace control_module {

// Machine setting [vexa] allowed_sites: host names separated by commas, semicolons or spaces, each
// with ":port" where the portal serves on one port only. When it is absent, the portal host of
// [vexa] server_host as it stands, port included (default "portal.vexa.example").
constexpr char kAllowedSitesSection[] = "vexa";
constexpr char kAllowedSitesSetting[] = "allowed_sites";

// The allowed entries ("host" or "host:port"), in lower case, from the current machine's settings.
std::vector<std::string> AllowedSites();

// Where a page comes from: its host in lower case and its port, written or its scheme's.
struct SiteAddress {
  std::string host;
  std::uint16_t port = 0;
};

// The site of an http or https URL, without user information; nullopt for other schemes, a URL
// without a host or a port that is not 1..65535 in plain digits.
std::optional<SiteAddress> UrlSite(const std::string& url);
// The host alone.
std::optional<std::string> UrlHost(const std::string& url);

// Whether an allowed entry admits the site: "host" on any port, "host:port" on that port only.
bool SiteAllowed(const std::string& entry, const SiteAddress& site);

// A control's site and its check. Not thread-safe: used on the control's thread.
class SiteLock {
 public:
  // url NULL clears the site; any other value, "" included, is the page's site.
  plat::HRESULT SetSiteUrl(plat::LPCOLESTR url);
  // *url: a new BSTR (empty for an empty site), NULL when no site was given. E_POINTER for NULL
  // url.
  plat::HRESULT GetSiteUrl(plat::BSTR* url) const;
  bool has_site() const { return m_site.has_value(); }

  // S_OK when no site was given or the site is allowed; E_ACCESSDENIED otherwise
  // (including an empty site and a site whose URL has no http or https host).
  plat::HRESULT CheckAccess() const;

 private:
  std::optional<std::u16string> m_site;
};

}  // namespace control_module
