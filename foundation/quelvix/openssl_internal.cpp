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

std::string TakeOpenSslErrors() {
  std::string text;
  unsigned long code = 0;
  while ((code = ERR_get_error()) != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof(buffer));
    if (!text.empty()) {
      text += "; ";
    }
    text += buffer;
  }
  return text;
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
