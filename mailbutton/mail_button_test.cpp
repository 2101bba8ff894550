// The page's comma lists, the Content-Disposition parameter reader and the saved-name rule.
#include "mailbutton/mail_button.h"

#include <gtest/gtest.h>

#include "mailbutton/attachment_name.h"

namespace dorvik {
namespace {

// Past the end gives "", a negative index reads item 0, padding is trimmed from both sides, an
// item of only spaces keeps one space while an empty item stays "", and a trailing comma makes one
// more empty item.
TEST(GetListItemTest, ItemsAreSplitAndTrimmedButNeverToNothing) {
  struct Case {
    const char* list;
    int n;
    const char* item;
  } cases[] = {
      {"a,b,c", 1, "b"},       {"a,b,c", 3, ""},        {"a,b", -4, "a"},
      {"  a  ,b", 0, "a"},     {"x,   ,y", 1, " "},     {"x,,y", 1, ""},
      {"", 0, ""},             {"a,b,", 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetListItem(c.list, ",", c.n), c.item) << c.list << " item " << c.n;
  }
}

// The alias list has one item, so only one record is read although the others have two; sizes and
// indexes take their leading digits, and text without any reads as 0.
TEST(MailButtonTest, ListsAreReadUpToTheFirstShortOneAndAtMost1024) {
  MailButton button;
  button.m_attachFileName = "C:\\a.txt,b.doc";
  button.m_attachFileAlias = "A1";
  button.m_attachFileSize = "12kb,7";
  button.m_attachFileIndex = "x,2";
  button.ParseAttachLists();
  ASSERT_EQ(button.m_records.size(), 1u);
  EXPECT_EQ(button.m_records[0].FileSize, 12) << "leading digits";
  EXPECT_EQ(button.m_records[0].FileIndex, 0) << "no digits";

  std::string names;
  std::string numbers;
  // 1030 items in each list, six more than kMaxListRecords lets through.
  for (int i = 0; i < 1030; ++i) {
    names += (i == 0 ? "" : ",") + std::string("n") + std::to_string(i);
    numbers += (i == 0 ? "" : ",") + std::to_string(i);
  }
  button.m_attachFileName = names;
  button.m_attachFileAlias = names;
  button.m_attachFileSize = numbers;
  // Dropping the first two characters of numbers removes "0,", so the index list starts with an
  // overlong number and then 1, 2 and so on; that first index is held at the int maximum.
  button.m_attachFileIndex = "99999999999," + numbers.substr(2);
  button.ParseAttachLists();
  ASSERT_EQ(button.m_records.size(), 1024u);
  EXPECT_EQ(button.m_records[0].FileIndex, 2147483647) << "held at the limit";
  EXPECT_EQ(button.m_records[1023].FileName, "n1023");

  // BuildAttachLists joins the two remaining records with bare commas and writes the held index
  // back as 2147483647.
  button.m_records.resize(2);
  button.BuildAttachLists();
  EXPECT_EQ(button.m_attachFileName, "n0,n1");
  EXPECT_EQ(button.m_attachFileSize, "0,1");
  EXPECT_EQ(button.m_attachFileIndex, "2147483647,1");
}

// The first segment is the disposition type and is never read as a parameter; names match whole
// and without regard to case, spaces around = are allowed, quotes are removed only when closed,
// and filename* is passed over for a later plain filename.
TEST(ParseHeaderParamTest, EveryParameterAfterTheTypeIsExamined) {
  struct Case {
    const char* header;
    const char* value;
  } cases[] = {
      {" attachment; filename=\"report 1.doc\"", "report 1.doc"},
      {"attachment; filename=a.txt; size=5", "a.txt"},
      {"inline; size=5; filename=a.txt", "a.txt"},
      {"attachment; size=5", ""},
      {"filename=a.txt", ""},
      {"attachment; filename=\"open", "\"open"},
      {"attachment; filename=", ""},
      {"attachment; myfilename=x.txt", ""},
      {"attachment; myfilename=x.txt; FileName = \"a.txt\"", "a.txt"},
      {"attachment; filename*=UTF-8''a.txt; filename=b.txt", "b.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHeaderParam(c.header, "filename"), c.value) << c.header;
  }
}

TEST(PlainFileNameTest, NamesAreReducedToAPlainNameOrRefused) {
  struct Case {
    std::string text;
    std::string name;
  } cases[] = {
      {"..\\..\\x.exe", "x.exe"},
      {"C:\\x\\y.txt", "y.txt"},
      {"/etc/passwd", "passwd"},
      {"..", ""},
      {".", ""},
      {"a\r\nSet-Cookie: x", ""},
      {std::string("a\0b", 3), ""},
      {std::string(201, 'n'), ""},
      {"CON", ""},
      {"x\\NUL.txt", ""},
      {"...", ""},
      {".. ", ""},
      {"\xB1\xA8\xB8\xE6.doc", "\xB1\xA8\xB8\xE6.doc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainFileName(c.text), c.name) << c.text;
  }
}

}  // namespace
}  // namespace dorvik
