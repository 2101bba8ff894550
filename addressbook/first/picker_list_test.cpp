// The eight-field list of the user, department and group pickers, GBK names holding "|" and ":"
// bytes included.
#include "addressbook/first/picker_list.h"

#include <gtest/gtest.h>

namespace addressbook {
namespace {

TEST(PickerListTest, ParsesEntriesPadsShortOnesAndDefaultsTheIcon) {
  // "\x95\x7c" is a GBK character whose trail byte is "|".
  const std::string text = "张三:u1: 总行/办公室 :0001:z@q:139:CT1:3|\x95\x7c:u2|a||"
                           "王五:u3:::::CT3:7";
  std::vector<AddrRecord> records = ParsePickerList(text);
  ASSERT_EQ(5u, records.size());
  EXPECT_EQ("张三", records[0].USNM);
  EXPECT_EQ("总行/办公室", records[0].GPNM);  // trimmed
  EXPECT_EQ("CT1", records[0].CTID);
  EXPECT_EQ("\x95\x7c", records[1].USNM);
  EXPECT_EQ("u2", records[1].USID);
  EXPECT_EQ("", records[1].CTID) << "a short entry never takes fields of the next one";
  EXPECT_EQ("3", records[1].icon);
  EXPECT_EQ("a", records[2].USNM);
  EXPECT_EQ("", records[3].USNM);  // the empty piece is an entry, as specified
  EXPECT_EQ("王五", records[4].USNM);
  EXPECT_EQ("7", records[4].icon);
  EXPECT_TRUE(ParsePickerList("").empty());

  EXPECT_EQ(PickerListEntry(records[0], 3), "张三:u1:总行/办公室:0001:z@q:139:CT1:3");
  EXPECT_EQ(JoinPickerList({"a", "b"}), "a|b");
  EXPECT_EQ(JoinPickerList({}), "");
}

}  // namespace
}  // namespace addressbook
