// Reading OpenSSL's per-thread error queue into the toolkit's error texts.
#include "foundation/quelvix/openssl_internal.h"

#include <openssl/err.h>

namespace vexa {
namespace detail {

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
