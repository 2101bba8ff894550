// Reading OpenSSL's per-thread error queue into the toolkit's error texts, and the digests the
// toolkit fetches once.
#include "foundation/quelvix/openssl_internal.h"

#include <cstring>

#include <openssl/err.h>

namespace vexa {
namespace detail {

const EVP_MD* FetchedDigest(const char* name) {
  // Owned here for the life of the process; never changed after the first call.
  static const EvpMdPtr kMd5(EVP_MD_fetch(nullptr, "MD5", nullptr));
  static const EvpMdPtr kSha1(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  if (name != nullptr && std::strcmp(name, "MD5") == 0) {
    return kMd5.get();
  }
  if (name != nullptr && std::strcmp(name, "SHA1") == 0) {
    return kSha1.get();
  }
  return nullptr;
}

std::string WithOpenSslErrors(const std::string& message) {
  const std::string engine = TakeOpenSslErrors();
  if (engine.empty()) {
    return message;
  }
  return message + " (" + engine + ")";
}

}  // namespace detail
}  // namespace vexa
