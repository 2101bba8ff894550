// Decoding fills the output up to the last byte: a final partial group is written whenever it
// fits, so a 16-byte digest decodes whole into a 16-byte buffer. Encoding terminates the text
// whenever the buffer has room, so a buffer of exactly text + 1 bytes holds a C string.
#include "foundation/base64.h"

#include <cstdint>

namespace vexa {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = 65;

}  // namespace

int Base64Encode(const char* data, int len, char* out, int out_size) {
  if (data == nullptr || len <= 0 || out == nullptr) {
    return 0;
  }
  std::int64_t text_length = (static_cast<std::int64_t>(len) + 2) / 3 * 4;
  if (out_size < text_length) {
    return 0;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  char* put = out;
  int i = 0;
  for (; i + 2 < len; i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16 | in[i + 1] << 8 | in[i + 2];
    *put++ = kAlphabet[group >> 18 & 0x3F];
    *put++ = kAlphabet[group >> 12 & 0x3F];
    *put++ = kAlphabet[group >> 6 & 0x3F];
    *put++ = kAlphabet[group & 0x3F];
  }
  if (i < len) {
    bool two = i + 1 < len;
    std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16 | (two ? in[i + 1] << 8 : 0);
    *put++ = kAlphabet[group >> 18 & 0x3F];
    *put++ = kAlphabet[group >> 12 & 0x3F];
    *put++ = two ? kAlphabet[group >> 6 & 0x3F] : '=';
    *put++ = '=';
  }
  if (out_size > text_length) {
    *put = '\0';
  }
  return static_cast<int>(text_length);
}

int Base64CharValue(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return kNotInAlphabet;
}

int Base64Decode(const char* text, int len, char* out, int out_size) {
  if (text == nullptr || len <= 0 || out == nullptr || out_size <= 0) {
    return 0;
  }
  int written = 0;
  int pending = 0;  // characters of the group in progress
  std::uint32_t bits = 0;
  bool double_pad = false;
  for (int i = 0; i < len; ++i) {
    char c = text[i];
    if (c == '=') {
      double_pad = i + 1 < len && text[i + 1] == '=';
      break;
    }
    int value = Base64CharValue(c);
    if (value == kNotInAlphabet) {
      continue;
    }
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    if (++pending == 4) {
      if (out_size - written < 3) {
        // No room for another complete group: what was decoded so far is the result.
        return written;
      }
      out[written++] = static_cast<char>(bits >> 16);
      out[written++] = static_cast<char>(bits >> 8);
      out[written++] = static_cast<char>(bits);
      pending = 0;
      bits = 0;
    }
  }
  int room = out_size - written;
  int extra;
  if (pending == 0) {
    return written;
  } else if (pending == 3) {
    extra = 2;
    bits <<= 6;
  } else if (pending == 2 && double_pad) {
    extra = 1;
    bits <<= 12;
  } else {
    // A bad end. When out was already too full for another complete group, decoding had
    // finished before it and the bytes so far stand.
    return room < 3 ? written : 0;
  }
  if (extra > room) {
    return written;
  }
  out[written++] = static_cast<char>(bits >> 16);
  if (extra == 2) {
    out[written++] = static_cast<char>(bits >> 8);
  }
  return written;
}

}  // namespace vexa
