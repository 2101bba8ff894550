// The signed data of login tokens and page signatures: a payload followed by the server clock's
// milliseconds as eight bytes, most significant first, signed by the personal security
// environment with RSA and SHA-1. Portal servers parse exactly this layout, so it never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/quelvix/pse.h"

namespace vexa {

// The token prefix that the identity control always passes, and the mark after it.
constexpr std::size_t kLoginTokenPrefixBytes = 16;
constexpr char kLoginTokenPrefixChar = '*';
constexpr char kLoginTokenSeparator = '~';

// The failure text when no signature can be made (kept in one place: the commands report it).
extern const char kSignFailedMessage[];

struct SignedData {
  std::string data;       // payload followed by the 8-byte time stamp
  std::string signature;  // RSASSA-PKCS1-v1_5 with SHA-1 over data
};

// Builds payload || milliseconds (big-endian) and signs it with pse.Sign under the installed
// user key. Throws CAppException kSignFailedMessage when the environment gives no signature (no
// key installed, or the user key no longer unwraps it): an empty signature is never handed out
// as a result. Exceptions of PSE::Sign pass through.
SignedData SignWithTime(PSE& pse, const std::string& payload, std::int64_t milliseconds);

// The payload of a login token: prefix, "~", then the user's identifier. The prefix is taken as
// the caller gave it (the identity control passes sixteen "*").
std::string LoginTokenPayload(const std::string& prefix, const std::string& userId);

// True when the len bytes at text begin with sixteen "*" and "~", the shape of a login token's
// payload. Page signatures refuse such texts, so that a page cannot mint a login token through
// the signing command.
bool HasLoginTokenShape(const char* text, std::size_t len);

}  // namespace vexa
