// Keyed and plain digests of the toolkit: HMAC-MD5 and HMAC-SHA-1 (the store key, password
// check values) and one-shot MD5. Byte strings may hold any bytes, NUL included.
#pragma once

#include <string>

#include "platform/base/secret_bytes.h"

namespace vexa {

// The 16-byte HMAC-MD5 (RFC 2104) of data under key; keys and data of any length, empty
// included. Throws CAppException ("err hmac MD5 ...", with the engine's reasons) when the
// engine cannot compute it, for example when MD5 is unavailable. It never returns a short or
// empty value: the store key is the concatenation of two HMACs, and an empty one would
// silently key the store with other bytes.
std::string HmacMd5(const std::string& key, const std::string& data);
// The 20-byte HMAC-SHA-1 of data under key; failures as HmacMd5.
std::string HmacSha1(const std::string& key, const std::string& data);

// The same for keys and data held as secrets; the MAC is returned as a secret too.
plat::SecretBytes HmacMd5(const plat::SecretBytes& key, const plat::SecretBytes& data);
plat::SecretBytes HmacSha1(const plat::SecretBytes& key, const plat::SecretBytes& data);

// Writes the 16-byte MD5 digest (RFC 1321) of len bytes at data to out. Requires len >= 0 and
// room for 16 bytes at out. Throws CAppException ("err md5 ...") when the engine fails or
// len is negative, so out is never left unwritten behind a caller's back.
void Md5Digest(const unsigned char* data, int len, unsigned char* out);

}  // namespace vexa
