#include "platform/base/secret_bytes.h"

#include <string.h>

namespace plat {

void SecureWipe(void* data, std::size_t n) {
  if (data != nullptr && n != 0) {
    explicit_bzero(data, n);
  }
}

bool ConstantTimeEqual(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const volatile std::uint8_t*>(a);
  const auto* y = static_cast<const volatile std::uint8_t*>(b);
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < n; ++i) {
    diff = static_cast<std::uint8_t>(diff | (x[i] ^ y[i]));
  }
  return diff == 0;
}

}  // namespace plat
