// The toolkit's attribute-name table, consulted before OpenSSL's object tables.
#include "foundation/quelvix/attribute_names_internal.h"

#include <cstring>

#include <openssl/obj_mac.h>
#include <openssl/objects.h>

namespace vexa {
namespace detail {
namespace {

struct Alias {
  const char* name;
  int nid;
};

// Looked up before OpenSSL's tables, in this order.
constexpr Alias kAliases[] = {
    {"SN", NID_serialNumber},
    {"serialNumber", NID_serialNumber},
};

}  // namespace

int AttributeNid(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) {
    return NID_undef;
  }
  for (const Alias& alias : kAliases) {
    if (name == alias.name) {
      return alias.nid;
    }
  }
  int nid = OBJ_sn2nid(name.c_str());
  if (nid == NID_undef) {
    nid = OBJ_ln2nid(name.c_str());
  }
  return nid;
}

std::string AttributeShortName(const ASN1_OBJECT* type) {
  const int nid = OBJ_obj2nid(type);
  if (nid == NID_undef) {
    return std::string();
  }
  if (nid == NID_serialNumber) {
    return "SN";
  }
  // OpenSSL's short name of surname is "SN", which the alias table gives to 2.5.4.5.
  if (nid == NID_surname) {
    return LN_surname;
  }
  const char* short_name = OBJ_nid2sn(nid);
  return short_name == nullptr ? std::string() : std::string(short_name);
}

}  // namespace detail
}  // namespace vexa
