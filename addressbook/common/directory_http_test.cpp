// The address books' helper against real servers on 127.0.0.1: the request on the wire, the
// buffer of each outcome and its text, and the argument rules.
#include "addressbook/common/directory_http.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/tiny_proxy.h"

namespace addressbook {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

RawHttpServer::Handler Answer(std::string bytes) {
  return [bytes](const RecordedRequest&) { return CannedReply{bytes, Ending::KeepAlive}; };
}

ConnectionSettings Plain(std::uint16_t port) {
  ConnectionSettings settings;
  settings.server = "127.0.0.1";
  settings.port = std::to_string(port);
  settings.http_ssl = "0";
  settings.cookie_value = "u1*s1";
  return settings;
}

TEST(DirectoryHttpTest, SendsTheDirectoryRequestByteForByte) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "<r/>")));
  char* response = nullptr;
  unsigned int length = 0;
  ASSERT_EQ(0, GetProviderData(Plain(server.port()), "VEXAService/P.aspx?FuncName=F&GPID=1",
                               &response, &length));
  EXPECT_EQ(4u, length);
  EXPECT_EQ(0, std::memcmp(response, "<r/>", 4));
  delete[] response;
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ("GET /VEXAService/P.aspx?FuncName=F&GPID=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
            "User-Agent: QRN HttpRequest for Win32\r\n"
            "Cookie: OA.USID=u1; OA.SNID=s1\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n\r\n",
            server.Requests()[0].raw);
}

TEST(DirectoryHttpTest, EachOutcomeHasItsBufferAndText) {
  plat::testing::TempMachine machine(
      {}, "[inet]\nmax_response_bytes=30000\nstall_timeout_ms=1000\nrequest_timeout_ms=1500\n");
  std::string big(25000, 'q');
  struct Case {
    const char* name;
    std::string reply;
    int result;
    std::string buffer;
    Ending ending = Ending::Close;
  } cases[] = {
      {"25000 bytes", HttpResponse(200, big), 0, big},
      {"empty", HttpResponse(200, ""), 0, ""},
      {"redirect not followed", HttpResponse(302, "", "Location: /elsewhere\r\n"), 1,
       std::string("(*5)发送HTTP请求出错(返回不等于HTTP_STATUS_OK)") + '\0'},
      {"proxy refusal", HttpResponse(407, ""), 1,
       std::string("(*3)您的代理服务器需要用户验证") + '\0'},
      {"over the cap", HttpResponse(200, std::string(30001, 'q')), 1,
       std::string("(*4)No enough memory.") + '\0'},
      {"closed early", "HTTP/1.1 200 X\r\nContent-Length: 9\r\n\r\nab", 1,
       std::string("(*5)请检查您的通讯线路") + '\0'},
      {"trickles past the request's deadline", "HTTP/1.1 200 X\r\nContent-Length: 20000\r\n\r\n", 1,
       std::string("(*5)请检查您的通讯线路") + '\0', Ending::Trickle},
  };
  for (const Case& c : cases) {
    RawHttpServer server([&c](const RecordedRequest&) {
      return CannedReply{c.reply, c.ending};
    });
    char* response = nullptr;
    unsigned int length = 0;
    EXPECT_EQ(c.result, GetProviderData(Plain(server.port()), "x", &response, &length)) << c.name;
    ASSERT_NE(nullptr, response) << c.name;
    EXPECT_EQ(c.buffer, std::string(response, length)) << c.name;
    if (c.result != 0) {
      EXPECT_LE(length, 64u) << c.name;  // the texts are at most 63 bytes
    }
    delete[] response;
    EXPECT_EQ(1u, server.Requests().size()) << c.name;
  }
}

TEST(DirectoryHttpTest, ArgumentsAndSettingsThatSendNothing) {
  plat::testing::TempMachine machine;
  char* response = reinterpret_cast<char*>(0x1);
  unsigned int length = 99;
  EXPECT_EQ(2, HttpRequest(0, 7, nullptr, "127.0.0.1", "1", nullptr, nullptr, "x", nullptr, 0,
                           &response, &length));
  EXPECT_EQ(2, HttpRequest(0, 1, nullptr, nullptr, "1", nullptr, nullptr, "x", nullptr, 0,
                           &response, &length));
  ConnectionSettings second;
  second.generation = Generation::Second;
  second.server = "";
  EXPECT_EQ(1, GetProviderData(second, "x", &response, &length));
  EXPECT_EQ(reinterpret_cast<char*>(0x1), response);
  EXPECT_EQ(99u, length);

  ConnectionSettings unreachable = Plain(1);
  response = nullptr;
  EXPECT_EQ(1, GetProviderData(unreachable, "x", &response, &length));
  EXPECT_EQ(std::string("(*5)请检查您的通讯线路") + '\0', std::string(response, length));
  delete[] response;
}

TEST(DirectoryHttpTest, CookiePairsByPositionAndOnlySafeOnes) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "")));
  std::string port = std::to_string(server.port());
  struct Case {
    const char* names;
    const char* values;
    const char* header;  // nullptr: no Cookie header
  } cases[] = {
      {"OA.USID*OA.SNID", "only", "Cookie: OA.USID=only\r\n"},
      {"**a**b*", "1*2*3", "Cookie: a=1; b=2\r\n"},
      {"a*b", "x;y*\r\nInjected: 1", nullptr},
      {nullptr, "1", nullptr},
  };
  for (const Case& c : cases) {
    char* response = nullptr;
    unsigned int length = 0;
    EXPECT_EQ(0, HttpRequest(0, 1, "NONEPROXY", "127.0.0.1", port.c_str(), c.names, c.values, "p",
                             nullptr, 0, &response, &length));
    delete[] response;
    const std::string head = server.Requests().back().head;
    if (c.header != nullptr) {
      EXPECT_NE(std::string::npos, head.find(c.header)) << head;
    } else {
      EXPECT_EQ(std::string::npos, head.find("Cookie:")) << head;
    }
    EXPECT_EQ(std::string::npos, head.find("Injected")) << head;
  }
}

TEST(DirectoryHttpTest, UrlEntryAndFormEncoding) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "ok")));
  std::string url = "  HTTP://127.0.0.1:" + std::to_string(server.port()) + "/Dir/Page?A=B  ";
  char* response = nullptr;
  EXPECT_EQ(0, HttpRequestUrl(url.c_str(), nullptr, nullptr, &response));
  delete[] response;
  EXPECT_EQ("GET /dir/page?a=b HTTP/1.1", server.Requests().back().request_line);
  EXPECT_EQ(2, HttpRequestUrl("ftp://127.0.0.1/", nullptr, nullptr, &response));
  EXPECT_EQ(2, HttpRequestUrl("https:/x", nullptr, nullptr, &response));

  unsigned int size = 0;
  EXPECT_EQ(1, FormUrlEncode("a b/c", nullptr, &size));
  EXPECT_EQ(16u, size);
  char small[4];
  size = sizeof(small);
  EXPECT_EQ(0, FormUrlEncode("a b/c", small, &size));
  char buffer[16];
  size = sizeof(buffer);
  EXPECT_EQ(1, FormUrlEncode("a b/c", buffer, &size));
  EXPECT_STREQ("a+b%2Fc", buffer);
  EXPECT_EQ(8u, size);
}

TEST(DirectoryHttpTest, ProxyCredentialsAreNeverApplied) {
  plat::testing::TempMachine machine;
  plat::testing::TinyProxy proxy("user", "secret");
  RawHttpServer origin(Answer(HttpResponse(200, "origin")));
  std::string spec = proxy.address() + ";user;secret";
  std::string port = std::to_string(origin.port());
  char* response = nullptr;
  unsigned int length = 0;
  EXPECT_EQ(1, HttpRequest(0, 1, spec.c_str(), "127.0.0.1", port.c_str(), nullptr, nullptr, "d",
                           nullptr, 0, &response, &length));
  EXPECT_EQ(std::string("(*3)您的代理服务器需要用户验证") + '\0', std::string(response, length));
  delete[] response;
  EXPECT_TRUE(origin.Requests().empty());
}

TEST(DirectoryHttpTest, UntrustedCertificateIsALineFailure) {
  plat::testing::TestCertificates certificates;
  plat::testing::TempMachine machine({}, "[inet]\nca_bundle=" + certificates.ca_file() + "\n");
  RawHttpServer trusted(Answer(HttpResponse(200, "ok")), certificates.server_cert(),
                        certificates.server_key());
  RawHttpServer rogue(Answer(HttpResponse(200, "ok")), certificates.rogue_cert(),
                      certificates.rogue_key());
  ConnectionSettings settings = Plain(trusted.port());
  settings.http_ssl = "1";
  char* response = nullptr;
  unsigned int length = 0;
  EXPECT_EQ(0, GetProviderData(settings, "x", &response, &length));
  EXPECT_EQ("ok", std::string(response, length));
  delete[] response;
  settings.port = std::to_string(rogue.port());
  EXPECT_EQ(1, GetProviderData(settings, "x", &response, &length));
  EXPECT_EQ(std::string("(*5)请检查您的通讯线路") + '\0', std::string(response, length));
  delete[] response;
}

}  // namespace
}  // namespace addressbook
