// The resources of VEXAAddress.dll: the dialog templates of its pickers and of the search result
// dialog, and its icons (tree images, OK and Cancel).
#pragma once

#include "platform/ui/dialog_template.h"

namespace addressbook {

constexpr int IDD_USER_PICKER = 207;
constexpr int IDD_DEPT_PICKER = 209;
constexpr int IDD_GROUP_PICKER = 210;
constexpr int IDD_MAIL_PICKER = 212;
constexpr int IDC_SEARCH_KEY = 1001;
constexpr int IDC_SEARCH = 1002;
constexpr int IDC_KEY_NAME = 206;  // first of the search-type radio group
constexpr int IDC_KEY_MAIL = 204;
constexpr int IDC_KEY_SAP = 205;
// The mail picker: where a search hit goes, and its three add buttons.
constexpr int IDC_TO = 201;  // first of the radio group
constexpr int IDC_CC = 202;
constexpr int IDC_BCC = 203;
constexpr int IDC_ADD_TO = 1103;
constexpr int IDC_ADD_CC = 1104;
constexpr int IDC_ADD_BCC = 1105;

// Built once, never changed: constant data of the library, as its resource section is.
const plat::ResourceModule& FirstResources();

}  // namespace addressbook
