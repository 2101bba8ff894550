// Field copies for the command records; nothing here allocates on the result path, so a failed
// allocation can still be reported.
#include "identity/core/record_fields.h"

#include <algorithm>
#include <cstring>

#include "identity/core/command_records.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

// Copies at most width-1 bytes and zero-fills the rest, so the field always keeps a closing NUL.
// For example, width 4 and length 6 keep 3 bytes and zero 1. A zero width writes nothing.
void CopyCut(char* field, std::size_t width, const char* bytes, std::size_t length) {
  if (width == 0) {
    return;
  }
  std::size_t kept = std::min(length, width - 1);
  std::memcpy(field, bytes, kept);
  std::memset(field + kept, 0, width - kept);
}

}  // namespace

// Cuts only between whole GBK characters. The loop stops before a character that would pass
// width-1 bytes, so no multi-byte character is split. For example, width 4 with characters of 1, 2
// and 2 bytes gives next 1, then 3, then 5, and keeps 3 bytes.
void CopyTextField(char* field, std::size_t width, std::string_view text) {
  if (width == 0) {
    return;
  }
  std::size_t kept = 0;
  while (kept < text.size()) {
    std::size_t next = kept + plat::GbkCharLength(text, kept);
    if (next > width - 1) {
      break;
    }
    kept = next;
  }
  CopyCut(field, width, text.data(), kept);
}

void CopyBytesField(char* field, std::size_t width, const std::string& bytes) {
  CopyCut(field, width, bytes.data(), bytes.size());
}

void CopySecretField(char* field, std::size_t width, const plat::SecretBytes& secret) {
  CopyCut(field, width, reinterpret_cast<const char*>(secret.data()), secret.size());
}

// Stops at the first NUL or after width bytes, so a field filled to its end without a terminator
// is never read past it.
std::string FieldText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

plat::SecretBytes FieldSecret(const char* field, std::size_t width) {
  return plat::SecretFrom(field, strnlen(field, width));
}

// The code is copied in byte by byte at kOutputCodeOffset, which needs no alignment there. The
// message is cut to message_bytes at a character boundary.
void SetOutputResult(void* output, std::size_t message_bytes, std::int32_t code,
                     std::string_view message) {
  auto* bytes = static_cast<char*>(output);
  std::memcpy(bytes + kOutputCodeOffset, &code, sizeof(code));
  CopyTextField(bytes + kOutputMessageOffset, message_bytes, message);
}

// Reads the code back from the same offset and in the same byte form that SetOutputResult wrote
// it.
std::int32_t OutputCode(const void* output) {
  std::int32_t code = 0;
  std::memcpy(&code, static_cast<const char*>(output) + kOutputCodeOffset, sizeof(code));
  return code;
}

}  // namespace vexa
