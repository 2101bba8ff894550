// The Global Key: the per-installation text from which the key of the local stores is derived.
// Its format is fixed (a 5-digit number, a 4-digit number and an 11-digit suffix, 20 digits), but
// both numbers come from the machine's secure random source, so no clock reading predicts it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/secret_bytes.h"
#include "platform/base/status.h"
#include "platform/machine/random.h"

namespace vexa {

constexpr std::size_t kGlobalKeyChars = 20;
// The ranges of the two numbers (the first fits the 15-bit generator the format grew from).
constexpr int kGlobalKeyFirstMin = 10000;
constexpr int kGlobalKeyFirstMax = 32767;
constexpr int kGlobalKeySecondMin = 1000;
constexpr int kGlobalKeySecondMax = 9999;

// A number drawn uniformly from min..max (inclusive) out of random. Requires: min <= max.
plat::Result<int> DrawUniform(plat::Random& random, int min, int max);

// A new key: the first number in 10000..32767, the second in 1000..9999, then suffix, joined
// without separators. Fails when the random source fails (never falls back to a weaker one).
plat::Result<plat::SecretBytes> MakeGlobalKey(plat::Random& random, const std::string& suffix);

}  // namespace vexa
