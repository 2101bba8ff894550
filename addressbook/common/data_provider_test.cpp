// Queries against a recording directory server and the parsing of answers, hostile ones
// included.
#include "addressbook/common/data_provider.h"

#include <gtest/gtest.h>

#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace addressbook {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

TEST(DataProviderTest, QueryAppendsPortalValuesInOrder) {
  plat::testing::TempMachine machine;
  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, "\r\n\r\n  <?xml version=\"1.0\"?><r><u USNM=\"\xd5\xc5\" "
                                         "USID=\"7\"/><g GPNM=\"g\" GPID=\"1\"/></r>\n"),
                       Ending::KeepAlive};
  });
  struct Case {
    const char* cookie;
    const char* verify;
    const char* tail;
  } cases[] = {
      {"user*sign", "v", "&OA.SNID=sign&OA.USID=user&VERIFY=v"},
      {"whole", "", "&OA.SNID=whole&OA.USID=whole&VERIFY="},
      {"a b*\xd5\xc5", "x&y", "&OA.SNID=%D5%C5&OA.USID=a%20b&VERIFY=x%26y"},
  };
  for (const Case& c : cases) {
    ConnectionSettings settings;
    settings.server = "127.0.0.1";
    settings.port = std::to_string(server.port());
    settings.http_ssl = "0";
    settings.cookie_value = c.cookie;
    settings.verify = c.verify;
    CDataProvider provider(settings);
    AddrRecordArray records;
    ASSERT_EQ(1, provider.Query(provider.RequestPath("GetUserOfOrgGroup") + "&GPID=0000000001",
                                &records));
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("\xd5\xc5", records[0].USNM);
    EXPECT_EQ("g", records[1].GPNM);
    EXPECT_EQ("GET /VEXAService/Member/ComponentDataProvider.aspx?FuncName=GetUserOfOrgGroup"
              "&GPID=0000000001" + std::string(c.tail) + " HTTP/1.1",
              server.Requests().back().request_line);
  }
}

TEST(DataProviderTest, FailedQueryAddsNothing) {
  plat::testing::TempMachine machine;
  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(500, "<r><u USNM=\"x\"/></r>"), Ending::KeepAlive};
  });
  ConnectionSettings settings;
  settings.server = "127.0.0.1";
  settings.port = std::to_string(server.port());
  settings.http_ssl = "0";
  AddrRecordArray records;
  EXPECT_EQ(0, CDataProvider(settings).Query("x", &records));
  EXPECT_TRUE(records.empty());
  settings.generation = Generation::Second;
  settings.server = "";
  EXPECT_EQ(0, CDataProvider(settings).Query("x", &records));
}

TEST(DataProviderTest, ParseKeepsOnlyEntriesWithNameAttributes) {
  std::string deep;
  for (int i = 0; i < 50000; ++i) {
    deep += "<a USNM=\"x\">";
  }
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
  } cases[] = {
      {"only TEXT", "<r><e TEXT=\"t\"/></r>", 0},
      {"empty USNM", "<r><e USNM=\"\"/></r>", 1},
      {"comment and text among children", "<r><!-- c -->text<e GPNM=\"g\"/><?pi x?></r>", 1},
      {"no document element", "", 0},
      {"not XML", "(*5)请检查您的通讯线路", 0},
      {"truncated", "<r><e USNM=\"a\"/><e USNM=", 0},
      {"binary", std::string("\x00\x01<r>\xff\xfe", 7), 0},
      {"deeply nested", deep, 0},
      {"entity declared", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r><e USNM=\"&x;\"/></r>", 1},
  };
  for (const Case& c : cases) {
    AddrRecordArray records;
    CDataProvider::ParseXml(c.text, &records);
    EXPECT_EQ(c.count, records.size()) << c.name;
  }
  AddrRecordArray records;
  CDataProvider::ParseXml("<?xml version=\"1.0\" encoding=\"utf-8\"?><r><e TEXT=\"\xd5\xc5 \" "
                          "GPNM=\"g\" GPID=\"1\" LEAF=\"1\" UNTP=\"A\" USNM=\"u\" USID=\"2\" "
                          "EMAD=\"e@x\" CTID=\"c\" MOBL=\"m\"/></r>",
                          &records);
  ASSERT_EQ(1u, records.size());
  const AddrRecord& r = records[0];
  EXPECT_EQ("\xd5\xc5 ", r.TEXT);
  EXPECT_EQ((std::vector<std::string>{"g", "1", "1", "A", "u", "2", "e@x", "c", "m"}),
            (std::vector<std::string>{r.GPNM, r.GPID, r.LEAF, r.UNTP, r.USNM, r.USID, r.EMAD,
                                      r.CTID, r.MOBL}));
  AddrRecord copy = r;
  copy.kind = KIND_PERSONAL;
  copy.Trim();
  EXPECT_EQ("\xd5\xc5", copy.TEXT);
  copy.Clear();
  EXPECT_TRUE(copy.TEXT.empty() && copy.USNM.empty());
  EXPECT_EQ(KIND_PERSONAL, copy.kind);
}

TEST(DataProviderTest, ImagesAndPlaceholders) {
  AddrRecord unit;
  AddrRecord user;
  user.USNM = "u";
  AddrRecord mail;
  mail.USNM = "u";
  mail.icon = "1";
  EXPECT_EQ(kImageUnit, ImageForRecord(unit));
  EXPECT_EQ(kImageUser, ImageForRecord(user));
  EXPECT_EQ(kImageGroupMail, ImageForRecord(mail));
  EXPECT_FALSE(IsRealItemText(kPlaceholderNoChildren));
  EXPECT_FALSE(IsRealItemText(kPlaceholderNetworkError));
  EXPECT_TRUE(IsRealItemText("x"));
}

}  // namespace
}  // namespace addressbook
