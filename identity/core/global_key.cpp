// Drawing the two numbers of a new Global Key without bias from the secure random source.
#include "identity/core/global_key.h"

#include <cstdint>
#include <limits>

#include "foundation/text_util.h"

namespace vexa {

plat::Result<int> DrawUniform(plat::Random& random, int min, int max) {
  const std::uint32_t span = static_cast<std::uint32_t>(max - min) + 1;
  // Values at or above the last whole multiple of span would favour the low numbers.
  const std::uint32_t limit =
      std::numeric_limits<std::uint32_t>::max() - std::numeric_limits<std::uint32_t>::max() % span;
  for (;;) {
    std::uint32_t value = 0;
    PLAT_RETURN_IF_ERROR(random.Fill(&value, sizeof(value)));
    if (value < limit) {
      return min + static_cast<int>(value % span);
    }
  }
}

plat::Result<plat::SecretBytes> MakeGlobalKey(plat::Random& random, const std::string& suffix) {
  plat::Result<int> first = DrawUniform(random, kGlobalKeyFirstMin, kGlobalKeyFirstMax);
  if (!first.ok()) {
    return first.status();
  }
  plat::Result<int> second = DrawUniform(random, kGlobalKeySecondMin, kGlobalKeySecondMax);
  if (!second.ok()) {
    return second.status();
  }
  std::string text = IntToString(*first) + IntToString(*second) + suffix;
  plat::SecretBytes key(text.begin(), text.end());
  plat::SecureWipe(text.data(), text.size());
  return key;
}

}  // namespace vexa
