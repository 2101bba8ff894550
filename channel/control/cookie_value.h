// One cookie of the portal, read from the machine's cookie store (what Internet Explorer keeps
// for the user), for the messaging client's login.
#pragma once

#include <string>

namespace vexaclient {

// The value of the cookie named exactly name among the cookies the store sends to url: the
// text after the cookie's first "=", up to its ";" ("=" inside the value kept, as in Base64
// tokens). "" when the store has no cookie for url or none of that name. However long the
// store's text for url, it is read whole.
std::string GetCookieValue(const std::string& url, const std::string& name);

// The same over a cookie text "n1=v1; n2=v2" as the store gives it.
std::string CookieValueIn(const std::string& cookie_text, const std::string& name);

}  // namespace vexaclient
