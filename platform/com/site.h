// How a host tells a control which page it serves: the page host gives every control it creates
// the URL of the page's site, in the way Internet Explorer sets a control's site. A control that
// was never given a site was created by a program, not by a page. "No site" (NULL) and "a site
// with an empty URL" ("") are different: a host passes the page's URL as it has it, even empty,
// and never NULL for a page.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace plat {

inline constexpr IID IID_IObjectWithSiteUrl =
    GuidLiteral("{5E1A7C3B-9D24-4F6E-8B1A-2C3D4E5F6A7B}");

class IObjectWithSiteUrl : public IUnknown {
 public:
  // url: the page's full URL, "" when the host has none for the page (a control refuses such a
  // site); NULL removes the site. Called by the host before any other call from the page.
  virtual HRESULT SetSiteUrl(LPCOLESTR url) = 0;
  // *url: a new BSTR with the URL (empty for an empty site), or NULL when no site was given.
  virtual HRESULT GetSiteUrl(BSTR* url) = 0;
};

}  // namespace plat
