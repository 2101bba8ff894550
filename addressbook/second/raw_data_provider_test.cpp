// The second generation's answers, hostile ones included, and its six queries as they reach a
// recording server.
#include "addressbook/second/raw_data_provider.h"

#include <gtest/gtest.h>

#include "addressbook/second/raw_queries.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace tivaddress {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

// The comment, processing instruction and stray text are not entries, and the grandchild of n is
// not a separate one. That leaves i, u, t, e and n.
TEST(RawDataProviderTest, ParseGivesOneItemPerElementChild) {
  CRawItemArray items;
  CDataProvider::ParseRawXml(
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<list>\n"
      "  <i RAW=\"ORGID=1:TEXT=\xd7\xdc\xd0\xd0:LEAF=Y\"/>\n"
      "  <!-- a comment is no entry -->\n"
      "  <?pi is no entry?>\n"
      "  stray text\n"
      "  <u RAW=\"USID=7:TEXT=raw\" TEXT=\"&#x5F20;&amp;\"/>\n"
      "  <t TEXT=\"only text\"/>\n"
      "  <e/>\n"
      "  <n RAW=\"ORGID=2\"><deeper RAW=\"USID=8\"/></n>\n"
      "</list>",
      &items);
  ASSERT_EQ(5u, items.size());
  EXPECT_EQ("\xd7\xdc\xd0\xd0", items[0].GetText());
  EXPECT_TRUE(items[0].IsLeaf());
  // The TEXT attribute replaces the display text. Its character reference arrives as GBK bytes and
  // &amp; as "&", while the raw string stays untouched.
  EXPECT_EQ("\xd5\xc5&", items[1].GetText());  // TEXT replaces the raw string's TEXT
  EXPECT_EQ("USID=7:TEXT=raw", items[1].GetRaw());
  EXPECT_EQ("only text", items[2].GetText());
  // t has no raw string, so it gets image 0.
  EXPECT_EQ(0, ImageForRecord(items[2]));
  EXPECT_EQ("", items[3].GetText());
  EXPECT_EQ("", items[3].GetRaw());
  EXPECT_EQ("2", items[4].GetOrgId());  // grandchildren are not entries
}

TEST(RawDataProviderTest, HostileAnswersGiveNoEntries) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not xml", "<html><body>login</body>"},
      {"truncated", "<r><i RAW=\"USID=1\"/><i RAW=\"USID=2"},
      {"wrong nesting", "<r><i RAW=\"USID=1\"></r></i>"},
      {"no children", "<r/>"},
      {"binary", std::string("\x00\x01\xff\xfe<r>\x00</r>", 12)},
      {"too deep", "<r>" + Repeat("<i RAW=\"USID=1\">", 5000)},
      {"external entity",
       "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><i RAW=\"&x;\"/></r>"},
  };
  for (const Case& c : cases) {
    CRawItemArray items;
    CDataProvider::ParseRawXml(c.text, &items);
    // For every case, no item may carry text from a file named by the DTD, which shows the entity
    // was not expanded.
    for (const CRawItem& item : items) {
      EXPECT_EQ(std::string::npos, item.GetRaw().find("root:")) << c.name;
    }
    // Only the external-entity case is allowed to yield items; every other case must give none.
    if (std::string(c.name) != "external entity") {
      EXPECT_TRUE(items.empty()) << c.name;
    }
  }
}

TEST(RawDataProviderTest, HugeValuesAreCopiedWhole) {
  // 1 << 20 two-byte pieces make a 2 MiB PATH value.
  std::string huge = Repeat("\xd5\xc5", 1 << 20);
  CRawItemArray items;
  CDataProvider::ParseRawXml("<r><i RAW=\"USID=1:PATH=" + huge + "\"/></r>", &items);
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(huge, items[0].GetPath());
  CRawItemArray copies(3, items[0]);
  // The copies must still hold the whole value after the originals are cleared.
  items.clear();
  EXPECT_EQ(huge, copies[2].GetPath());
}

TEST(RawDataProviderTest, QueriesCarryEscapedValuesAndThePortalValues) {
  plat::testing::TempMachine machine;
  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, "<r><i RAW=\"USID=1:TEXT=a\"/></r>"), Ending::KeepAlive};
  });
  addressbook::ConnectionSettings settings;
  settings.generation = addressbook::Generation::Second;
  settings.server = "127.0.0.1";
  settings.port = std::to_string(server.port());
  settings.http_ssl = "0";
  settings.object = "dir/page.aspx";
  // The request lines below show "u*s" sent as OA.SNID=s and OA.USID=u.
  settings.cookie_value = "u*s";
  settings.verify = "v";
  CDataProvider provider(settings);
  const std::string org = "1 &";
  const std::string filter = "f:\xd5\xc5";
  struct Case {
    std::string query;
    // Space becomes %20, "&" becomes %26 and ":" becomes %3A, and each GBK byte is escaped on its
    // own. Only the node query spells "OrgId", and the user root query sends no Filter.
    const char* expected;
  } cases[] = {
      {DeptRootQuery(provider, org, filter),
       "?FuncName=GetSubGroupOfOrgGroup&OrgID=1%20%26&Filter=f%3A%D5%C5"},
      {DeptNodeQuery(provider, org, filter),
       "?FuncName=GetSubGroupOfOrgGroup&OrgId=1%20%26&Filter=f%3A%D5%C5"},
      {UserRootQuery(provider, org), "?FuncName=GetOrgUserOfOrgGroup&OrgID=1%20%26"},
      {UserNodeQuery(provider, org, filter),
       "?FuncName=GetOrgUserOfOrgGroup&OrgID=1%20%26&Filter=f%3A%D5%C5"},
      {UserLeafQuery(provider, org, filter),
       "?FuncName=GetUserOfOrgGroup&OrgID=1%20%26&Filter=f%3A%D5%C5"},
      {UserSearchQuery(provider, "a&b", 1, org, filter),
       "?FuncName=SearchQRNUserByKey&key=a%26b&type=1&OrgID=1%20%26&Filter=f%3A%D5%C5"},
  };
  for (const Case& c : cases) {
    CRawItemArray items;
    ASSERT_EQ(1, provider.Query(c.query, &items));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("GET /dir/page.aspx" + std::string(c.expected) + "&OA.SNID=s&OA.USID=u&VERIFY=v HTTP/1.1",
              server.Requests().back().request_line);
  }
}

TEST(RawDataProviderTest, FailedTransfersAddNothing) {
  plat::testing::TempMachine machine;
  RawHttpServer server([](const RecordedRequest&) {
    // A 302 reply counts as a failed transfer even with a parsable body.
    return CannedReply{HttpResponse(302, "<r><i RAW=\"USID=1\"/></r>", "Location: /x\r\n"),
                       Ending::KeepAlive};
  });
  addressbook::ConnectionSettings settings;
  settings.generation = addressbook::Generation::Second;
  settings.server = "127.0.0.1";
  settings.port = std::to_string(server.port());
  settings.http_ssl = "0";
  CRawItemArray items;
  EXPECT_EQ(0, CDataProvider(settings).Query("x", &items));
  // An empty server sends nothing, so the recorder sees only the first request.
  settings.server.clear();  // the page gave no usable URL: nothing is sent
  EXPECT_EQ(0, CDataProvider(settings).Query("x", &items));
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(1u, server.Requests().size());
}

}  // namespace
}  // namespace tivaddress
