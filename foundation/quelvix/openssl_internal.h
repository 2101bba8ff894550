// Owners for OpenSSL objects and the reading of OpenSSL's error queue, shared by the toolkit's
// own files. Each object has one owner that frees it with its own free function.
#pragma once

#include <memory>
#include <string>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "platform/trust/openssl_support.h"

namespace vexa {
namespace detail {

using plat::detail::OpenSslDeleter;

using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSslDeleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using EvpMdPtr = std::unique_ptr<EVP_MD, OpenSslDeleter<EVP_MD, EVP_MD_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using EvpMacPtr = std::unique_ptr<EVP_MAC, OpenSslDeleter<EVP_MAC, EVP_MAC_free>>;
using EvpMacCtxPtr = std::unique_ptr<EVP_MAC_CTX, OpenSslDeleter<EVP_MAC_CTX, EVP_MAC_CTX_free>>;
using BnCtxPtr = std::unique_ptr<BN_CTX, OpenSslDeleter<BN_CTX, BN_CTX_free>>;
// Numbers derived from a private key are secret: cleared before they are freed.
using SecretBnPtr = std::unique_ptr<BIGNUM, OpenSslDeleter<BIGNUM, BN_clear_free>>;

// The digest named "MD5" or "SHA1", fetched once per process and shared: a fetched digest is
// immutable and safe to use from every thread, and fetching it per call costs more than hashing
// a short message. Null for any other name, or when the engine cannot provide it.
const EVP_MD* FetchedDigest(const char* name);

using plat::detail::TakeOpenSslErrors;

// message, followed by " (" + the queue's text + ")" when the queue held anything. The queue is
// emptied either way.
std::string WithOpenSslErrors(const std::string& message);

}  // namespace detail
}  // namespace vexa
