// The connection of one TivAddressNote call, taken from the page's directory URL and session
// text. It is made afresh for every call and handed to that call's dialog, so a second call
// made while a dialog is open cannot redirect the first one's queries.
#pragma once

#include <string>

#include "addressbook/common/connection_settings.h"

namespace tivaddress {

// server_url: "http[s]://host[:port]/path", the scheme in any case; a text without a scheme is
// plain HTTP. A URL that does not parse (no host, a bad port, a control character) gives an
// empty server, on which every query fails without sending anything.
// cookie: "USID*SNID", then "|" and the VERIFY value when there is one.
addressbook::ConnectionSettings ServerSettingsFromPage(const std::string& server_url,
                                                       const std::string& cookie);

}  // namespace tivaddress
