// The search of the user and mail pickers: one query, the hits that are people, and the user's
// choice among them.
#pragma once

#include <functional>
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

// The search field of the user and mail pickers, whose key is the dialog's field
// IDC_SEARCH_KEY (exchanged with *key) and whose button is IDC_SEARCH.
struct SearchField {
  plat::Dialog* dialog;
  std::string* key;
};

// Whether a command or a key message asks the field to search: the search button clicked, or
// Enter in the key field.
bool AsksForSearch(const SearchField& field, int id, plat::UINT code);
bool AsksForSearch(const SearchField& field, const plat::MSG& msg);

// The key field getting the focus selects its whole text, so what the person types replaces the
// hint or the last key. True when the command was that notification.
bool SelectsKeyOnFocus(const SearchField& field, int id, plat::UINT code);

// One search: the dialog's fields read, the key trimmed (an empty key searches nothing); the
// query query(*key) makes (it may shorten the key, which the field then shows) is run through
// SearchPerson and a hit handed to add; then the fields shown again with the key selected
// whole, ready for the next one.
void RunSearch(const SearchField& field, const ConnectionSettings& settings,
               const std::function<std::string(std::string& key)>& query,
               const std::function<void(const AddrRecord& hit)>& add);

}  // namespace addressbook
