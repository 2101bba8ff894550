// The names by which callers ask for the attributes of a distinguished name. OpenSSL's own
// tables call 2.5.4.4 (surname) "SN", but the system's certificates carry the user's number in
// 2.5.4.5 and every caller asks for it as "SN", so the toolkit's own table is read first.
#pragma once

#include <string>

#include <openssl/asn1.h>

namespace vexa {
namespace detail {

// The attribute type named by name: the toolkit's aliases ("SN" and "serialNumber" are 2.5.4.5),
// then OpenSSL's short names, then its long names. NID_undef for an unknown, empty or
// NUL-holding name. Names are compared exactly, case included.
int AttributeNid(const std::string& name);

// The short name reported for an attribute type when names are walked, such that AttributeNid
// gives the type back: "SN" for 2.5.4.5, "surname" for 2.5.4.4, otherwise OpenSSL's short name.
// Empty when the type has no known name.
std::string AttributeShortName(const ASN1_OBJECT* type);

}  // namespace detail
}  // namespace vexa
