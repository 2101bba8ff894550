// The resources of TivAddress.dll: its application name (the caption of the pickers' limit
// message) and the templates of the user picker (207) and the department picker (209).
#pragma once

#include "platform/ui/dialog_template.h"

namespace tivaddress {

inline constexpr char kAppName[] = "TivAddress";
inline constexpr int kUserPickerDialog = 207;
inline constexpr int kDeptPickerDialog = 209;

// Control ids of the pickers.
inline constexpr int kLeftTree = 1097;
inline constexpr int kRightTree = 1098;
inline constexpr int kSearchEdit = 1001;
inline constexpr int kSearchButton = 1002;
inline constexpr int kAddButton = 1103;
inline constexpr int kRemoveButton = 1100;
inline constexpr int kRemoveAllButton = 1101;
inline constexpr int kSearchTypeFirstRadio = 206;  // then 204, 205
inline constexpr int kLocateEdit = 208;

// The library's resource module: the pickers' templates, the search result dialog's, the tree
// images and the OK and Cancel icons.
const plat::ResourceModule& TivResources();

plat::DialogTemplate UserPickerTemplate();
plat::DialogTemplate DeptPickerTemplate();

}  // namespace tivaddress
