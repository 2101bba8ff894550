// The random service: bytes from a secure source, or a failure (never a weaker fall-back).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/base/status.h"

namespace plat {

class Random {
 public:
  Random() = default;
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;
  virtual ~Random() = default;

  // Fills n bytes. On failure the buffer's content is unspecified and must not be used.
  // Thread-safe.
  virtual Status Fill(void* buffer, std::size_t n) = 0;
};

// The system's CSPRNG (getrandom).
std::unique_ptr<Random> NewHostRandom();

}  // namespace plat
