/*
 * Wraps the int-sized Base64 routines for std::string. It sizes each buffer from the input's
 * length and trims the buffer to the length the routine reports.
 */
#include "identity/commands/base64_text.h"

#include <climits>

#include "foundation/base64.h"

namespace vexa {

std::string DecodeBase64Text(const std::string& text) {
  // The INT_MAX / 2 cap keeps the buffer sizes below within the int the routines take.
  if (text.empty() || text.size() > INT_MAX / 2) {
    return "";
  }
  // Four characters give at most three bytes, plus three bytes of room for a partial group; for
  // example, 8 characters get a 9-byte buffer.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  const int length = Base64Decode(text.data(), static_cast<int>(text.size()), &bytes[0],
                                  static_cast<int>(bytes.size()));
  // A zero or negative length from the routine gives an empty string.
  bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return bytes;
}

std::string EncodeBase64Text(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX / 2) {
    return "";
  }
  // Three bytes give four characters, rounded up, plus one; for example, 4 bytes get (4 + 2) / 3 *
  // 4 + 1 = 9 characters of room.
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int length = Base64Encode(bytes.data(), static_cast<int>(bytes.size()), &text[0],
                                  static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

}  // namespace vexa
