// Who a certificate names: the user identifier and two further parts from the subject's
// serialNumber ("SN", written "USERID.xx.xxxxxxxxxxxxxxxx") and the user name from its common
// name, turned into GBK. Restoring a user from a backup reads its identity this way, and so must
// every other reader of a certificate's user, so that they agree.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/dn_object.h"

namespace vexa {

// Longest parts of the serialNumber and longest user name, as the user record holds them.
constexpr std::size_t kMaxUserIdBytes = 6;
constexpr std::size_t kMaxSecondPartBytes = 2;
constexpr std::size_t kMaxThirdPartBytes = 16;
constexpr std::size_t kMaxUserNameBytes = 64;

struct CertUserInfo {
  std::string user_id;      // first part of the serialNumber
  std::string user_name;    // common name, GBK
  std::string second_part;  // no caller uses these two
  std::string third_part;
};

// The first entry of attribute name in dn as GBK text: a BMPString through Ucs2ToGbk, a
// UTF8String character by character (characters GBK cannot hold are dropped, as Ucs2ToGbk drops
// them), either without NUL bytes afterwards; any other string type as stored. "" when absent.
std::string SubjectEntryAsGbk(const DNObject& dn, const std::string& name);

// Fills *info from cert's subject. False, with *info unspecified, when the certificate is not
// loaded, when the serialNumber or the common name is missing or empty (a user without an
// identifier or a name could never log in or be told apart), when a serialNumber part is longer
// than its limit (6, 2 and 16 bytes) or the name longer than kMaxUserNameBytes. Requires: info
// is not null.
bool ReadCertUserInfo(const CertObject& cert, CertUserInfo* info);

}  // namespace vexa
