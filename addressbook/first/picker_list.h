// The list texts of the user, department and group pickers: entries of eight fields USNM, USID,
// GPNM, GPID, EMAD, MOBL, CTID and the tree image number, joined with ":", each entry ended by
// "|" (the last "|"s removed). Splitting is GBK-aware: a trail byte is never a separator.
#pragma once

#include <string>
#include <vector>

#include "addressbook/common/addr_record.h"
#include "platform/ui/controls.h"

namespace addressbook {

// Every "|"-ended entry of text + "|" (an empty text has none); an entry with fewer than eight
// fields gets the missing ones empty, never fields of the next entry. An empty icon becomes "3";
// every field is trimmed.
std::vector<AddrRecord> ParsePickerList(const std::string& text);
// One entry of a chosen record, without its "|".
std::string PickerListEntry(const AddrRecord& record, int image);
// The list of the entries under root of a selection tree whose items carry AddrRecords, in tree
// order, each with its item's image number.
std::string BuildPickerList(const plat::TreeViewControl& tree, plat::HTREEITEM root);
// The mail picker's list: entries of four fields TEXT, EMAD, GPNM and the tree image number, in
// the same frame. Fields are neither trimmed nor given a default icon; the fourth runs to the
// "|", and an entry with fewer fields gets the missing ones empty.
std::vector<AddrRecord> ParseMailList(const std::string& text);
std::string BuildMailList(const plat::TreeViewControl& tree, plat::HTREEITEM root);
// Joins entries, each followed by "|", then removes the trailing "|"s.
std::string JoinPickerList(const std::vector<std::string>& entries);

}  // namespace addressbook
