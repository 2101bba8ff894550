/*
 * Builds the bytes that login tokens and page signatures both sign: the payload followed by the
 * time as eight big-endian bytes, signed by the PSE into a SignedData. LoginTokenPayload and
 * HasLoginTokenShape share the prefix and separator constants, so the shape that page signatures
 * refuse is exactly the one tokens use.
 */
#include "identity/commands/sign_with_time.h"

#include "foundation/app_exception.h"
#include "foundation/byte_buffer.h"

namespace vexa {
namespace {

// A token fits the first block; long page texts grow by the second size.
constexpr int kFirstBlockBytes = 20000;
constexpr int kGrowBlockBytes = 10000;

}  // namespace

const char kSignFailedMessage[] = "签名失败";

SignedData SignWithTime(PSE& pse, const std::string& payload, std::int64_t milliseconds) {
  ByteBuffer buffer(kFirstBlockBytes, kGrowBlockBytes);
  buffer.AppendString(payload);
  // For 0x0102030405060708 the appended bytes are 01 through 08 in that order, and -1 gives eight
  // 0xff bytes.
  buffer.AppendInt64BE(milliseconds);
  SignedData result;
  result.data = buffer.GetString();
  result.signature = pse.Sign(result.data);
  if (result.signature.empty()) {
    throw CAppException(kSignFailedMessage);
  }
  return result;
}

std::string LoginTokenPayload(const std::string& prefix, const std::string& userId) {
  std::string payload = prefix;
  payload += kLoginTokenSeparator;
  payload += userId;
  return payload;
}

bool HasLoginTokenShape(const char* text, std::size_t len) {
  // At least seventeen bytes are needed, so a shorter or null text is never token-shaped.
  if (text == nullptr || len < kLoginTokenPrefixBytes + 1) {
    return false;
  }
  for (std::size_t i = 0; i < kLoginTokenPrefixBytes; ++i) {
    if (text[i] != kLoginTokenPrefixChar) {
      return false;
    }
  }
  return text[kLoginTokenPrefixBytes] == kLoginTokenSeparator;
}

}  // namespace vexa
