// Upload and delete against a recording web-mail server: the bodies and headers byte for byte,
// how the answer replaces the list, and the answer parser on hostile pages.
#include "mailbutton/attachment_exchange.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mailbutton/file_helpers.h"
#include "platform/machine/file_system.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace dorvik {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

// Gives 01 02 .. 08 so the upload boundary is known.
class CountingRandom : public plat::Random {
 public:
  // Writes 1, 2, .. n, so the 8 bytes asked for by UploadBoundary give the digits
  // "0102030405060708".
  plat::Status Fill(void* buffer, std::size_t n) override {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
      bytes[i] = static_cast<unsigned char>(i + 1);
    }
    return plat::Status::Ok();
  }
};

// One complete record, which every successful exchange should leave as the list. The answer starts
// with "<html>", so its first input is not at offset 0, where the parser would miss it.
const char kAnswer[] =
    "<html><input type=\"hidden\" name=\"FileName\" value=\"a.txt\">"
    "<input type=\"hidden\" name=\"FileAlias\" value=\"A1\">"
    "<input type=\"hidden\" name=\"FileSize\" value=\"12\">"
    "<input type=\"hidden\" name=\"FileIndex\" value=\"0\"></html>";

class AttachmentExchangeTest : public ::testing::Test {
 protected:
  // The server's reply reads m_reply at each request, so a test can change the answer between
  // calls. m_reply is declared before m_server, so it already exists when the server is built.
  AttachmentExchangeTest()
      : m_temp(Services(), "[frontend]\nscript=script.txt\n"),
        m_server([this](const RecordedRequest&) { return CannedReply{m_reply, Ending::KeepAlive}; }) {
    // Two scripted MessageBox answers, one for each of the two notices that the empty-file and
    // bad-position test raises.
    std::string script = "MessageBox IDOK\nMessageBox IDOK\n";
    EXPECT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.root() + "/script.txt",
                                          script.data(), script.size())
                    .ok());
    // SplitUrl gives a host that carries the server's port and a path that keeps its query. The
    // request line shows the path as /mail/att.asp?m=1.
    m_exchange.SetServerUrl("http://127.0.0.1:" + std::to_string(m_server.port()) +
                            "/mail/att.asp?m=1");
  }
  // m_random is declared before m_temp, so its address is valid when m_temp is built with these
  // services.
  plat::MachineServices Services() {
    plat::MachineServices services;
    services.random = &m_random;
    return services;
  }
  std::vector<plat::FrontEndEvent> Transcript() {
    auto events = m_temp.machine().front_end().Transcript();
    // A transcript that cannot be read counts as no events, which makes the size assertion fail
    // plainly.
    return events.ok() ? *events : std::vector<plat::FrontEndEvent>();
  }

  CountingRandom m_random;
  plat::testing::TempMachine m_temp;
  std::string m_reply = HttpResponse(200, kAnswer);
  RawHttpServer m_server;
  AttachmentExchange m_exchange;
};

// This mirrors the field layout independently of the code under test, so a change in that layout
// shows up as a byte difference.
std::string Part(const std::string& b, const char* name, const std::string& value) {
  return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
         "\r\n";
}

TEST_F(AttachmentExchangeTest, UploadSendsListAndFileByteForByte) {
  // The 5 bytes include a NUL and a CR LF, to show that file bytes pass through unaltered.
  ASSERT_EQ(5u, WriteStringToFile(std::string("x\0y\r\n", 5), "C:\\up.bin"));
  // The initializers are name, alias, index, size, while the body sends size before index. The
  // second record checks that a negative index and a zero size are written as "-1" and "0".
  m_exchange.m_records = {{"old.doc", "O1", 3, 100}, {"two.doc", "O2", -1, 0}};
  ASSERT_TRUE(m_exchange.UploadAttachment("C:\\up.bin"));
  // 25 dashes and the hex of CountingRandom's bytes 01 .. 08.
  const std::string b = "-------------------------0102030405060708";
  std::string body = Part(b, "Request", "Add") + Part(b, "FileName", "old.doc") +
                     Part(b, "FileAlias", "O1") + Part(b, "FileSize", "100") +
                     Part(b, "FileIndex", "3") + Part(b, "FileName", "two.doc") +
                     Part(b, "FileAlias", "O2") + Part(b, "FileSize", "0") +
                     Part(b, "FileIndex", "-1") + "--" + b +
                     "\r\nContent-Disposition: form-data; name=\"UploadFileName\"; "
                     "filename=\"C:\\up.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                     std::string("x\0y\r\n", 5) + "\r\n--" + b + "--\r\n";
  std::string url = m_exchange.m_serverURL;
  // Headers added by the exchange appear as "Name:value" with no space. Host and User-Agent come
  // from the request class ahead of them.
  std::string expected =
      "POST /mail/att.asp?m=1 HTTP/1.1\r\n"
      "Host: 127.0.0.1:" + std::to_string(m_server.port()) + "\r\n"
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322)\r\n"
      "Accept:image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*\r\n"
      "Referer:" + url + "\r\n"
      "Accept-Language:zh-cn\r\n"
      "Content-Type:multipart/form-data; boundary=" + b + "\r\n"
      "Proxy-Connection:Keep-Alive\r\n"
      "Cookie:ZOKCTmp=NULL\r\n"
      "Content-Length:" + std::to_string(body.size()) + "\r\n\r\n" + body;
  ASSERT_EQ(1u, m_server.Requests().size());
  EXPECT_EQ(expected, m_server.Requests()[0].raw);
  // kAnswer's single record has replaced both records that were sent.
  ASSERT_EQ(1u, m_exchange.m_records.size());
  EXPECT_EQ("a.txt", m_exchange.m_records[0].FileName);
  EXPECT_EQ("A1", m_exchange.m_records[0].FileAlias);
  EXPECT_EQ(12, m_exchange.m_records[0].FileSize);
}

// A delete carries the full list, a file part with an empty filename followed by one blank line,
// and then the alias to remove.
TEST_F(AttachmentExchangeTest, DeleteNamesTheAliasWithAnEmptyFilePart) {
  m_exchange.m_records = {{"old.doc", "O1", 3, 100}};
  ASSERT_TRUE(m_exchange.DeleteAttachment(0));
  const std::string b = "---------------------------8d42af61c016c7";
  std::string body = Part(b, "Request", "Delete") + Part(b, "FileName", "old.doc") +
                     Part(b, "FileAlias", "O1") + Part(b, "FileSize", "100") +
                     Part(b, "FileIndex", "3") + "--" + b +
                     "\r\nContent-Disposition: form-data; name=\"UploadFileName\"; filename=\"\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n\r\n" +
                     Part(b, "CurAttachment", "O1") + "--" + b + "--\r\n";
  const RecordedRequest sent = m_server.Requests().at(0);
  EXPECT_EQ(body, sent.body);
  // Only an upload sends the ZOKCTmp cookie.
  EXPECT_EQ(std::string::npos, sent.head.find("Cookie"));
  EXPECT_NE(std::string::npos, sent.head.find("\r\nContent-Length:" + std::to_string(body.size()) + "\r\n"));
}

TEST_F(AttachmentExchangeTest, ListIsReplacedOnlyByAnAnswer) {
  m_exchange.m_records = {{"old.doc", "O1", 3, 100}};
  // A 200 answer with no hidden inputs still replaces the list, so it empties it.
  m_reply = HttpResponse(200, "<html>error page</html>");
  ASSERT_TRUE(m_exchange.DeleteAttachment(0));
  EXPECT_TRUE(m_exchange.m_records.empty()) << "an answer without records empties the list";

  m_exchange.m_records = {{"old.doc", "O1", 3, 100}};
  // A 500 makes the request fail, so its body is not parsed even though it holds a valid record.
  m_reply = HttpResponse(500, kAnswer);
  ASSERT_TRUE(m_exchange.DeleteAttachment(0));
  EXPECT_EQ(1u, m_exchange.m_records.size()) << "a failed request keeps the list";

  // A 200 with an empty body gives a zero-length answer, which is not parsed.
  m_reply = HttpResponse(200, "");
  ASSERT_TRUE(m_exchange.DeleteAttachment(0));
  EXPECT_EQ(1u, m_exchange.m_records.size()) << "no body keeps the list";
}

TEST_F(AttachmentExchangeTest, NothingIsSentForEmptyFilesOrBadPositions) {
  // With m_records empty after this, DeleteAttachment(0) is out of range and also sends nothing.
  ASSERT_EQ(0u, WriteStringToFile("", "C:\\empty.bin"));
  EXPECT_FALSE(m_exchange.UploadAttachment("C:\\empty.bin"));
  EXPECT_FALSE(m_exchange.DeleteAttachment(0));
  EXPECT_TRUE(m_server.Requests().empty());
  std::vector<plat::FrontEndEvent> events = Transcript();
  // The notices appear in call order: the empty file first, then the bad position.
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ("零字节文件不允许上传！", events[0].text);
  EXPECT_EQ("提示", events[0].caption);
  EXPECT_EQ("Internal Error # D1", events[1].text);
}

TEST(ParseHiddenInputsTest, RecordsFromTheAnswersHiddenFields) {
  auto input = [](const char* name, const char* value) {
    return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + value + "\">";
  };
  struct Case {
    const char* name;
    std::string answer;
    std::size_t count;
  } cases[] = {
      {"any order", "x" + input("FileAlias", "A") + input("FileName", "n") + input("FileIndex", "1") +
                        input("FileSize", "2"), 1},
      {"tag at the very start is not seen",
       input("FileAlias", "A") + input("FileName", "n") + input("FileIndex", "1") + input("FileSize", "2"), 0},
      {"-9999 counts as missing", "x" + input("FileAlias", "A") + input("FileName", "n") +
                                      input("FileIndex", "1") + input("FileSize", "-9999"), 0},
      {"type in capitals", "x<input type=\"HIDDEN\" name=\"FileName\" value=\"n\">", 0},
      {"no closing >", "x<input type=\"hidden\" name=\"FileName\" value=\"n\"", 0},
      {"binary", std::string("x<input\0\xff>", 10), 0},
  };
  for (const Case& c : cases) {
    // The stale entry shows that parsing clears the vector before filling it.
    std::vector<AttachmentRecord> records = {{"stale", "S", 0, 0}};
    AttachmentExchange::ParseHiddenInputs(c.answer, records);
    EXPECT_EQ(c.count, records.size()) << c.name;
  }
  std::vector<AttachmentRecord> records;
  // The first group lacks an alias. Its size 10 and index 1 stay pending, and the second name and
  // alias S2 complete them into one record. The later size 20 and index 2 never complete a record.
  AttachmentExchange::ParseHiddenInputs(
      "x" + input("FileName", "first") + input("FileSize", "10") + input("FileIndex", "1") +
          input("FileName", "second") + input("FileAlias", "S2") + input("FileSize", "20") +
          input("FileIndex", "2"),
      records);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("second", records[0].FileName);
  EXPECT_EQ("S2", records[0].FileAlias);
  EXPECT_EQ(10, records[0].FileSize);
  EXPECT_EQ(1, records[0].FileIndex);
}

// Values past the int range are held at INT_MAX and INT_MIN by ReadDecimal, as the expected
// results show.
TEST(ParseHiddenInputsTest, NumbersOutOfRangeAreHeldAtTheLimits) {
  // A hostile page's size of 2^32 + 1 must not wrap round to a plausible 1 byte.
  std::vector<AttachmentRecord> records;
  AttachmentExchange::ParseHiddenInputs(
      "x<input type=\"hidden\" name=\"FileName\" value=\"n\">"
      "<input type=\"hidden\" name=\"FileAlias\" value=\"A\">"
      "<input type=\"hidden\" name=\"FileSize\" value=\"4294967297\">"
      "<input type=\"hidden\" name=\"FileIndex\" value=\"-99999999999\">",
      records);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(2147483647, records[0].FileSize);
  EXPECT_EQ(-2147483647 - 1, records[0].FileIndex);
}

// Every case goes through the plain substring search, so "novalue" supplies the value for "value",
// and an unquoted value must end with a blank.
TEST(GetAttributeValueTest, ReadsQuotedAndUnquotedValues) {
  struct Case {
    const char* tag;
    const char* name;
    const char* value;
  } cases[] = {
      {"input type=\"hidden\" value=\"v\"", "value", "v"},
      {"input value = \"v w\"", "value", "v w"},
      {"input value=v >", "value", "v"},
      {"input value=v", "value", ""},
      {"input value=\"open", "value", "\"open"},
      {"input value=", "value", ""},
      {"input value ", "value", ""},
      {"input novalue=\"x\" value=\"y\"", "value", "x"},
      {"input type=\"hidden\"", "name", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, GetAttributeValue(c.tag, c.name)) << c.tag;
  }
}

}  // namespace
}  // namespace dorvik
