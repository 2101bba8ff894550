// The search of the user and mail pickers: one query, the hits that are people, and the user's
// choice among them.
#pragma once

#include <optional>
#include <string>

#include "addressbook/common/addr_record.h"
#include "addressbook/common/connection_settings.h"
#include "platform/ui/dialog.h"

namespace addressbook {

// Runs query; hits without a user id are no person and are dropped. No hit shows the no-hit
// message, one hit is the choice, more go to the search result dialog over owner. Nothing on a
// failed query, no hit or Cancel.
std::optional<AddrRecord> SearchPerson(plat::Dialog* owner, const ConnectionSettings& settings,
                                       const std::string& query);

}  // namespace addressbook
