// What TivAddressNote hands each of its pickers: the call's connection and the page's inputs.
#pragma once

#include <string>

#include "addressbook/common/connection_settings.h"

namespace tivaddress {

struct PickerInputs {
  addressbook::ConnectionSettings settings;
  std::string preset;                 // raw strings joined by "|"
  std::string root_name = "QRN全行";  // text of the left root
  std::string root_org = "100001";    // OrgID of the root query and of searches
  std::string filter;                 // value of "&Filter="
  int maximum = 0;                    // most entries a person may choose; 0 or less: no limit
};

// The pickers, run modally without an owner. IDOK with the chosen raw strings joined by "|" in
// *result (possibly empty), or IDCANCEL with *result untouched.
int RunUserPicker(const PickerInputs& inputs, std::string* result);
int RunDeptPicker(const PickerInputs& inputs, std::string* result);

}  // namespace tivaddress
