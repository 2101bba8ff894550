// The resources of VEXAAddress.dll: the dialog templates of its pickers and of the search result
// dialog, and its icons (tree images, OK and Cancel).
#pragma once

#include "platform/ui/dialog_template.h"

namespace addressbook {

constexpr int IDD_USER_PICKER = 207;
constexpr int IDD_GROUP_PICKER = 210;
constexpr int IDC_SEARCH_KEY = 1001;
constexpr int IDC_SEARCH = 1002;
constexpr int IDC_KEY_NAME = 206;  // first of the search-type radio group
constexpr int IDC_KEY_MAIL = 204;
constexpr int IDC_KEY_SAP = 205;

// Built once, never changed: constant data of the library, as its resource section is.
const plat::ResourceModule& FirstResources();

}  // namespace addressbook
