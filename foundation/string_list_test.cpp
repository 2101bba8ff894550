#include "foundation/string_list.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(StringListTest, KeepsOrderAndAnswersOutOfRangeWithEmptyText) {
  StringList list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetAt(0), "");
  list.Add("alice");
  list.Add("");
  list.Add("\xD5\xC5\xC8\xFD");
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetAt(0), "alice");
  EXPECT_EQ(list.GetAt(1), "");
  EXPECT_EQ(list.GetAt(2), "\xD5\xC5\xC8\xFD");
  for (int outside : {-1, 3, 1 << 30}) {
    EXPECT_EQ(list.GetAt(outside), "") << outside;
  }
}

}  // namespace
}  // namespace vexa
