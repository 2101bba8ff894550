// Copying texts into and out of the fixed-size fields of the command records. A text longer than
// its field is cut to the width minus one byte and NUL-terminated: names and messages at a GBK
// character boundary, so no half character is left; passwords and Base64 at exactly that many
// bytes, because stored keys were derived from the cut password bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/secret_bytes.h"

namespace vexa {

// Writes text into field (width bytes) cut at a GBK character boundary, and fills the rest of
// the field with NUL. Allocates nothing.
void CopyTextField(char* field, std::size_t width, std::string_view text);
// The same cut at exactly width - 1 bytes (passwords, Base64, digits).
void CopyBytesField(char* field, std::size_t width, const std::string& bytes);
void CopySecretField(char* field, std::size_t width, const plat::SecretBytes& secret);

// The text of field up to its first NUL, never past width bytes.
std::string FieldText(const char* field, std::size_t width);
plat::SecretBytes FieldSecret(const char* field, std::size_t width);

template <std::size_t N>
void CopyTextField(char (&field)[N], std::string_view text) {
  CopyTextField(field, N, text);
}
template <std::size_t N>
void CopyBytesField(char (&field)[N], const std::string& bytes) {
  CopyBytesField(field, N, bytes);
}
template <std::size_t N>
void CopySecretField(char (&field)[N], const plat::SecretBytes& secret) {
  CopySecretField(field, N, secret);
}
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}
template <std::size_t N>
plat::SecretBytes FieldSecret(const char (&field)[N]) {
  return FieldSecret(field, N);
}

// Sets the code and the message (cut to message_bytes) of any output record (command_records.h).
// Allocates nothing, so it can report even a failed allocation. Requires: output is not null and
// its message field is message_bytes wide.
void SetOutputResult(void* output, std::size_t message_bytes, std::int32_t code,
                     std::string_view message);
// The code of an output record.
std::int32_t OutputCode(const void* output);

}  // namespace vexa
