// Directory records and the rules the pickers share for drawing them.
#include "addressbook/common/addr_record.h"

#include <cstdlib>

#include "platform/text/gbk.h"

namespace addressbook {

void AddrRecord::Clear() {
  for (std::string* field : {&TEXT, &GPNM, &GPID, &LEAF, &UNTP, &USNM, &USID, &EMAD, &CTID, &MOBL, &icon}) {
    field->clear();
  }
}

void AddrRecord::Trim() {
  for (std::string* field : {&TEXT, &GPNM, &GPID, &LEAF, &UNTP, &USNM, &USID, &EMAD, &CTID, &MOBL, &icon}) {
    *field = plat::GbkTrim(*field);
  }
}

int ImageForRecord(const AddrRecord& record) {
  if (!record.icon.empty()) {
    return std::atoi(record.icon.c_str());
  }
  return record.USNM.empty() ? kImageUnit : kImageUser;
}

bool IsRealItemText(const std::string& text) {
  return text != kPlaceholderNoChildren && text != kPlaceholderNetworkError;
}

}  // namespace addressbook
