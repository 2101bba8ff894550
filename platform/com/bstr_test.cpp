// BSTR storage and the GBK conversion at the automation boundary.
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(BstrTest, NullIsTheEmptyTextAndLengthsCountEmbeddedNuls) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  const char16_t units[] = {u'a', 0, u'b'};
  BSTR text = SysAllocStringLen(units, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(text[3], 0);
  EXPECT_EQ(BstrView(text), std::u16string_view(units, 3));
  ASSERT_TRUE(SysReAllocString(&text, u"xyz"));
  EXPECT_EQ(BstrView(text), u"xyz");
  SysFreeString(text);
  SysFreeString(nullptr);
}

TEST(BstrTest, ConvertsThroughTheAnsiCodePage) {
  Bstr text = Bstr::FromGbk("签名失败");
  EXPECT_EQ(text.view(), u"\u7B7E\u540D\u5931\u8D25");
  EXPECT_EQ(text.ToGbk(), "签名失败");
  // A character GBK cannot hold comes out as "?", as Windows' conversion gives.
  Bstr foreign(u"a\U0001F600b");
  EXPECT_EQ(foreign.ToGbk().front(), 'a');
  EXPECT_NE(foreign.ToGbk().find('?'), std::string::npos);
  Bstr moved = std::move(text);
  EXPECT_EQ(text.get(), nullptr);
  EXPECT_EQ(moved.length(), 4u);
}

}  // namespace
}  // namespace plat
