// GUID text forms: what registry key names and scripts hold.
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(GuidTest, ParsesAndFormatsRegistryForm) {
  constexpr GUID kClass = GuidLiteral("{a1b311ec-0f6b-48ec-816d-105088a17d9b}");
  EXPECT_EQ(FormatGuid(kClass), "{A1B311EC-0F6B-48EC-816D-105088A17D9B}");
  std::optional<GUID> bare = ParseGuid("A1B311EC-0F6B-48EC-816D-105088A17D9B");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(*bare, kClass);
  EXPECT_EQ(kClass.Data4[0], 0x81);
  EXPECT_NE(kClass, GUID_NULL);
  EXPECT_TRUE(GUID_NULL < kClass);
}

TEST(GuidTest, RefusesMalformedText) {
  for (const char* text : {"", "{}", "{A1B311EC-0F6B-48EC-816D-105088A17D9B",
                           "{A1B311EC-0F6B-48EC-816D105088A17D9BX}",
                           "{A1B311EC-0F6B-48EC-816D-105088A17D9G}",
                           "(A1B311EC-0F6B-48EC-816D-105088A17D9B)",
                           "{A1B311EC-0F6B-48EC-816D-105088A17D9B}}"}) {
    EXPECT_FALSE(ParseGuid(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace plat
