/*
 * Drains the calling thread's OpenSSL error queue into one text. Each entry is formatted by
 * ERR_error_string_n into a 256-byte buffer.
 */
#include "platform/trust/openssl_support.h"

#include <openssl/err.h>

namespace plat {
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

}  // namespace detail
}  // namespace plat
