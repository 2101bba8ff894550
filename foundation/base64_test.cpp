#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace vexa {
namespace {

// Encodes into a buffer of out_size bytes pre-filled with '#'; returns the result and the buffer.
std::pair<int, std::string> Encode(const std::string& data, int out_size) {
  std::string out(static_cast<std::size_t>(out_size), '#');
  int n = Base64Encode(data.data(), static_cast<int>(data.size()), out.data(), out_size);
  return {n, out};
}

// Decodes into a buffer of out_size bytes; returns the bytes the result counts.
std::string Decode(const std::string& text, int out_size) {
  std::string out(static_cast<std::size_t>(out_size), '#');
  int n = Base64Decode(text.data(), static_cast<int>(text.size()), out.data(), out_size);
  if (n < 0 || n > out_size) {
    return "<bad count>";
  }
  return out.substr(0, static_cast<std::size_t>(n));
}

TEST(Base64Test, EncodesGroupsWithPadding) {
  struct Case {
    std::string data;
    int out_size;
    int result;
    std::string out;  // the whole buffer afterwards
  } cases[] = {
      {"abc", 5, 4, std::string("YWJj\0", 5)},
      {"ab", 8, 4, std::string("YWI=\0###", 8)},
      {"a", 5, 4, std::string("YQ==\0", 5)},
      {"abcd", 9, 8, std::string("YWJjZA==\0", 9)},
      {std::string("\0\xFF\xFE", 3), 5, 4, std::string("AP/+\0", 5)},
      // Exactly the text: no room for the NUL, and nothing written past the buffer.
      {"abc", 4, 4, "YWJj"},
      // Too small for the whole text: nothing written at all.
      {"abcd", 7, 0, "#######"},
      {"", 8, 0, "########"},
  };
  for (const Case& c : cases) {
    auto [n, out] = Encode(c.data, c.out_size);
    EXPECT_EQ(n, c.result) << c.data;
    EXPECT_EQ(out, c.out) << c.data;
  }
  char out[8];
  EXPECT_EQ(Base64Encode(nullptr, 3, out, sizeof(out)), 0);
  EXPECT_EQ(Base64Encode("abc", 3, nullptr, 8), 0);
}

TEST(Base64Test, DecodesGroupsAndFinalPartialGroups) {
  struct Case {
    std::string text;
    int out_size;
    std::string out;
  } cases[] = {
      {"YWJj", 16, "abc"},
      {"YQ==", 16, "a"},
      {"YQ=", 16, ""},          // two characters need "=="
      {"YQ", 16, ""},
      {"YWI", 16, "ab"},        // three characters are accepted without "="
      {"YWI=", 16, "ab"},
      {"YW\r\nJj", 16, "abc"},  // line breaks and other characters are skipped
      {" Y W J j ", 16, "abc"},
      {"Y", 16, ""},
      {"YWJjZ", 16, ""},
      {"=YWJj", 16, ""},        // "=" ends the data
      {"YWJj=ZGVm", 16, "abc"},
      // Output room: complete groups stop when they no longer fit.
      {"YWJjZGVm", 4, "abc"},
      {"YWJjZGVm", 5, "abc"},
      {"YWJjZGVm", 6, "abcdef"},
      // A final partial group is decoded whenever it fits, to the last byte of out.
      {"YWJjZA==", 4, "abcd"},
      {"YWJjZGU=", 5, "abcde"},
      {"YWJjZGU", 5, "abcde"},
      {"YWI=", 2, "ab"},
      {"YQ==", 1, "a"},
      {"YWJjZGU=", 4, "abc"},   // two more bytes do not fit in one
      {"YWI=", 1, ""},
      // A bad end after out is too full for another group: the bytes so far stand.
      {"YWJjZ", 4, "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.text, c.out_size), c.out) << c.text << " into " << c.out_size;
  }
  char out[4];
  EXPECT_EQ(Base64Decode(nullptr, 4, out, 4), 0);
  EXPECT_EQ(Base64Decode("YWJj", 0, out, 4), 0);
}

// Digests, tokens and signatures come back into buffers of exactly their own size; every length
// must round-trip whole through the shortest buffers.
TEST(Base64Test, RoundTripsEveryLengthThroughExactBuffers) {
  std::mt19937 random(20060307);
  for (int len = 1; len <= 130; ++len) {
    std::string data(static_cast<std::size_t>(len), '\0');
    for (char& c : data) {
      c = static_cast<char>(random());
    }
    int text_length = (len + 2) / 3 * 4;
    auto [n, text] = Encode(data, text_length + 1);
    ASSERT_EQ(n, text_length);
    ASSERT_EQ(text[static_cast<std::size_t>(n)], '\0') << "a C string in text + 1 bytes";
    EXPECT_EQ(Decode(text.substr(0, static_cast<std::size_t>(n)), len), data) << len;
  }
}

TEST(Base64Test, CharValueCoversTheAlphabetOnly) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    std::size_t at = alphabet.find(c);
    int expected = at == std::string::npos || c == '\0' ? 65 : static_cast<int>(at);
    EXPECT_EQ(Base64CharValue(c), expected) << byte;
  }
}

}  // namespace
}  // namespace vexa
