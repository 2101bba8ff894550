// The user identifier a certificate names, as a host that receives login tokens reads it to match
// the token's USERID: the part of the subject's serialNumber before the first ".".
#pragma once

#include <string>

namespace vexa {

constexpr int kCertUserIdFound = 0;
// The certificate does not load, or its serialNumber is missing or has an empty first part.
constexpr int kCertUserIdMissing = 1;
constexpr char kCertUserIdMissingMessage[] = "证书中没有用户标识";

// From the Base64 DER of a certificate: code 0 with *user_id = the serialNumber ("SN") up to its
// first "." (all of it when it holds none), as stored; kCertUserIdMissing with its message,
// *user_id untouched, when there is none to give - never an empty identifier as a success. A
// toolkit exception: -110, -111 or -112 with its text as in the dispatcher. *message is set only
// when the code is not 0. Never throws. The caller cuts the identifier to its buffer. Requires:
// user_id not null (message may be null).
int GetUserIdFromCert(const std::string& certificate, std::string* user_id, std::string* message);

}  // namespace vexa
