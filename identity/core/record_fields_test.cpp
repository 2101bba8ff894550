// Tests of the field copies: GBK-boundary and exact cuts, NUL fill, nothing past the field.
#include "identity/core/record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vexa {
namespace {

TEST(RecordFieldsTest, TextsAreCutToTheFieldAndNulFilled) {
  const std::string han = "汉";  // two GBK bytes
  struct Case {
    const char* what;
    std::string text;
    bool bytes;  // cut at exactly width - 1 bytes
    std::string stored;
  } cases[] = {
      {"short text", "ab", false, "ab"},
      {"exactly width - 1", "abcde", false, "abcde"},
      {"one byte too long", "abcdef", false, "abcde"},
      {"a character across the cut is left out", "abcd" + han, false, "abcd"},
      {"whole characters fit", "a" + han + han, false, "a" + han + han},
      {"bytes are cut exactly, halves included", "abcd" + han, true, "abcd" + han.substr(0, 1)},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Six bytes are the field and the last two are a guard: only a write past width can change
    // them.
    char field[6 + 2];
    // The buffer is filled with 'z' rather than zero, so unwritten bytes stay visible and a NUL or
    // fill one byte too far shows at field[6].
    std::memset(field, 'z', sizeof(field));
    // With width 6 at most 5 bytes are kept: "abcd" plus the two-byte character is 6 bytes, so the
    // text copy stops at "abcd" while the byte copy also keeps the character's first byte.
    if (c.bytes) {
      CopyBytesField(field, 6, c.text);
    } else {
      CopyTextField(field, 6, c.text);
    }
    EXPECT_EQ(FieldText(field, 6), c.stored);
    // The NUL fill must reach the field's end: for "ab" that is indices 2 to 5.
    for (std::size_t i = c.stored.size(); i < 6; ++i) {
      EXPECT_EQ(field[i], '\0') << i;
    }
    EXPECT_EQ(field[6], 'z') << "nothing past the field";
  }
}

TEST(RecordFieldsTest, ReadingStopsAtTheFieldEvenWithoutNul) {
  // There is no NUL in these 4 bytes, so reading must stop at the width.
  const char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FieldText(field), "abcd");
  EXPECT_EQ(plat::RevealCopy(FieldSecret(field)), "abcd");
  // A 17-byte field keeps at most 16 bytes plus its NUL, so the 20-byte secret is stored as its
  // first 16.
  char secret_field[17];
  CopySecretField(secret_field, plat::SecretBytes(20, 'k'));
  EXPECT_EQ(FieldText(secret_field), std::string(16, 'k'));
}

}  // namespace
}  // namespace vexa
