// The transfer against real servers on 127.0.0.1: the recording server checks what went on the
// wire byte for byte, a second one plays the proxy, and the machine's settings and registry
// choose proxies, anchors and limits.
#include "platform/inet/http_transfer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "platform/inet/cookie_store.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/tiny_proxy.h"

namespace plat {
namespace {

using testing::CannedReply;
using testing::Ending;
using testing::HttpResponse;
using testing::RawHttpServer;
using testing::RecordedRequest;

const testing::TestCertificates& Certificates() {
  static testing::TestCertificates* certificates = new testing::TestCertificates();
  return *certificates;
}

RawHttpServer::Handler Answer(std::string bytes, Ending ending = Ending::KeepAlive) {
  return [bytes, ending](const RecordedRequest&) { return CannedReply{bytes, ending}; };
}

HttpTransferRequest Get(std::uint16_t port, const std::string& object, bool secure = false) {
  HttpTransferRequest request;
  request.user_agent = "Tester";
  request.access = ProxyAccess::Direct;
  request.host = "127.0.0.1";
  request.port = port;
  request.object = object;
  request.secure = secure;
  return request;
}

HttpTransferResult Transfer(const HttpTransferRequest& request, std::string* body = nullptr) {
  std::string ignored;
  std::string* sink_target = body != nullptr ? body : &ignored;
  return PerformHttpTransfer(request, [sink_target](const char* data, std::size_t n) {
    sink_target->append(data, n);
    return true;
  });
}

void SetIeProxy(DWORD enable, const std::string& server, const std::string& override_list = "") {
  HKEY key = nullptr;
  ASSERT_EQ(0, RegCreateKeyExA(HKEY_CURRENT_USER,
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                               nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), 4);
  RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                 static_cast<DWORD>(server.size() + 1));
  RegSetValueExA(key, "ProxyOverride", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(override_list.c_str()),
                 static_cast<DWORD>(override_list.size() + 1));
  RegCloseKey(key);
}

TEST(HttpTransferTest, SendsWinInetShapedGetAndPost) {
  testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "hello", "X-Extra: 1\r\n")));
  std::string body;
  HttpTransferResult got = Transfer(Get(server.port(), "path/a?b=c d"), &body);
  ASSERT_EQ(TransferFailure::None, got.failure) << got.error_text;
  EXPECT_EQ(200, got.status_code);
  EXPECT_EQ("hello", body);
  EXPECT_EQ("HTTP/1.1 200 X\r\nContent-Length: 5\r\nX-Extra: 1\r\n\r\n", got.raw_headers);

  HttpTransferRequest post = Get(server.port(), "/form");
  post.method = "POST";
  post.body = "a=1&b=2";
  post.body_size_bytes = 7;
  post.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  ASSERT_EQ(TransferFailure::None, Transfer(post).failure);

  HttpTransferRequest link = Get(server.port(), "/l");
  link.method = "UNLINK";
  ASSERT_EQ(TransferFailure::None, Transfer(link).failure);

  std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("GET /path/a?b=c%20d HTTP/1.1\r\n" + host + "User-Agent: Tester\r\n\r\n", requests[0].raw);
  EXPECT_EQ("POST /form HTTP/1.1\r\n" + host +
                "User-Agent: Tester\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: 7\r\n\r\na=1&b=2",
            requests[1].raw);
  EXPECT_EQ("UNLINK /l HTTP/1.1\r\n" + host + "User-Agent: Tester\r\nContent-Length: 0\r\n\r\n",
            requests[2].raw);
}

TEST(HttpTransferTest, HostileAnswersFailWithTheirOwnKind) {
  struct Case {
    const char* name;
    std::string reply;
    Ending ending;
    TransferFailure failure;
  } cases[] = {
      {"truncated body", "HTTP/1.1 200 X\r\nContent-Length: 100\r\n\r\nshort", Ending::Close,
       TransferFailure::ConnectionClosed},
      {"closed before answering", "", Ending::Close, TransferFailure::ConnectionClosed},
      {"binary garbage", std::string("\x00\xff\x13garbage\r\n\r\n", 14), Ending::Close,
       TransferFailure::BadResponse},
      {"hangs", "", Ending::Hang, TransferFailure::Timeout},
      {"trickles a byte at a time",
       "HTTP/1.1 200 X\r\nContent-Length: 4000\r\n\r\n", Ending::Trickle,
       TransferFailure::Timeout},
      {"over the cap", HttpResponse(200, std::string(5000, 'x')), Ending::KeepAlive,
       TransferFailure::TooLarge},
      {"over the cap, length unannounced",
       "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'), Ending::Close,
       TransferFailure::TooLarge},
  };
  testing::TempMachine machine(
      {}, "[inet]\nmax_response_bytes=4096\nstall_timeout_ms=1000\nrequest_timeout_ms=2000\n");
  for (const Case& c : cases) {
    RawHttpServer server(Answer(c.reply, c.ending));
    HttpTransferResult got = Transfer(Get(server.port(), "/"));
    EXPECT_EQ(c.failure, got.failure) << c.name << ": " << got.error_text;
    EXPECT_FALSE(got.error_text.empty()) << c.name;
    EXPECT_LE(got.error_text.size(), 127u);
  }
}

// A body source is read piece by piece as it is sent, and read again from the start when a 307
// keeps the body for the next hop.
TEST(HttpTransferTest, BodySourceIsReadAsSentAndAgainAfterA307) {
  testing::TempMachine machine;
  RawHttpServer server([](const RecordedRequest& request) {
    bool first = request.request_line.rfind("PUT /first", 0) == 0;
    return CannedReply{first ? HttpResponse(307, "", "Location: /second\r\n") : HttpResponse(200, "ok"),
                       Ending::KeepAlive};
  });
  constexpr std::uint64_t kBodyBytes = 3u << 20;
  std::uint64_t offset = 0;
  std::size_t largest_read = 0;
  int rewinds = 0;
  HttpBodySource source;
  source.size_bytes = kBodyBytes;
  source.read = [&](char* buffer, std::size_t capacity, std::size_t* produced) {
    *produced = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, kBodyBytes - offset));
    for (std::size_t i = 0; i < *produced; ++i) {
      buffer[i] = static_cast<char>('a' + (offset + i) % 26);
    }
    offset += *produced;
    largest_read = std::max(largest_read, capacity);
    return true;
  };
  source.rewind = [&] {
    offset = 0;
    ++rewinds;
    return true;
  };
  HttpTransferRequest put = Get(server.port(), "/first");
  put.method = "PUT";
  put.body_source = &source;
  std::string body;
  HttpTransferResult got = Transfer(put, &body);
  ASSERT_EQ(TransferFailure::None, got.failure) << got.error_text;
  EXPECT_EQ("ok", body);
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("PUT /second HTTP/1.1", requests[1].request_line);
  for (const RecordedRequest& request : requests) {
    ASSERT_EQ(kBodyBytes, request.body.size());
    EXPECT_EQ('a', request.body[0]);
    EXPECT_EQ(static_cast<char>('a' + (kBodyBytes - 1) % 26), request.body.back());
  }
  EXPECT_EQ(1, rewinds);
  EXPECT_LT(largest_read, kBodyBytes);
}

TEST(HttpTransferTest, RefusesBadRequestParts) {
  testing::TempMachine machine;
  HttpTransferRequest bad_host = Get(80, "/");
  bad_host.host = "exa mple";
  EXPECT_EQ(TransferFailure::BadRequest, Transfer(bad_host).failure);
  HttpTransferRequest bad_header = Get(80, "/");
  bad_header.headers = "A: b\rInjected: 1\r\n";
  EXPECT_EQ(TransferFailure::BadRequest, Transfer(bad_header).failure);
  HttpTransferRequest no_port = Get(0, "/");
  EXPECT_EQ(TransferFailure::BadRequest, Transfer(no_port).failure);
}

// libcurl takes no string longer than 8,000,000 bytes and leaves the option unset; the request
// must not go out without it (no user agent, no proxy credentials).
TEST(HttpTransferTest, SettingLibcurlRefusesFailsBeforeAnythingIsSent) {
  testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "x")));
  struct Case {
    const char* option;
    std::string HttpTransferRequest::*field;
  } cases[] = {
      {"USERAGENT", &HttpTransferRequest::user_agent},
      {"PROXYUSERNAME", &HttpTransferRequest::proxy_user},
  };
  for (const Case& c : cases) {
    HttpTransferRequest request = Get(server.port(), "/");
    request.*c.field = std::string(8000001, 'a');
    HttpTransferResult got = Transfer(request);
    EXPECT_EQ(TransferFailure::Other, got.failure) << c.option;
    EXPECT_EQ(12004u, got.internet_error) << c.option;
    EXPECT_NE(std::string::npos, got.detail.find(c.option)) << got.detail;
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpTransferTest, VerifiesCertificatesAgainstTheConfiguredAnchor) {
  testing::TempMachine machine({}, "[inet]\nca_bundle=" + Certificates().ca_file() + "\n");
  RawHttpServer good(Answer(HttpResponse(200, "secret")), Certificates().server_cert(),
                     Certificates().server_key());
  RawHttpServer rogue(Answer(HttpResponse(200, "x")), Certificates().rogue_cert(),
                      Certificates().rogue_key());
  std::string body;
  HttpTransferResult ok = Transfer(Get(good.port(), "/", true), &body);
  EXPECT_EQ(TransferFailure::None, ok.failure) << ok.error_text;
  EXPECT_EQ("secret", body);
  EXPECT_EQ(TransferFailure::Certificate, Transfer(Get(rogue.port(), "/", true)).failure);
  // Plain HTTP to a TLS port is not a usable answer either.
  EXPECT_NE(TransferFailure::None, Transfer(Get(good.port(), "/", false)).failure);
}

TEST(HttpTransferTest, TlsSettingsReachTheHandshake) {
  struct Case {
    const char* settings;
    bool ok;
  } cases[] = {
      {"min_tls_version=1.3\n", true},
      {"cipher_list=DEFAULT@SECLEVEL=1\n", true},
      {"cipher_list=NO-SUCH-CIPHER\n", false},
  };
  for (const Case& c : cases) {
    testing::TempMachine machine(
        {}, "[inet]\nca_bundle=" + Certificates().ca_file() + "\n" + c.settings);
    RawHttpServer server(Answer(HttpResponse(200, "x")), Certificates().server_cert(),
                         Certificates().server_key());
    HttpTransferResult got = Transfer(Get(server.port(), "/", true));
    EXPECT_EQ(c.ok, got.failure == TransferFailure::None) << c.settings << got.error_text;
  }
}

TEST(HttpTransferTest, RedirectFromHttpsToHttpIsRefused) {
  testing::TempMachine machine({}, "[inet]\nca_bundle=" + Certificates().ca_file() + "\n");
  RawHttpServer plain(Answer(HttpResponse(200, "plain")));
  std::string target = "http://127.0.0.1:" + std::to_string(plain.port()) + "/";
  RawHttpServer secure(Answer(HttpResponse(302, "", "Location: " + target + "\r\n")),
                       Certificates().server_cert(), Certificates().server_key());
  EXPECT_EQ(TransferFailure::RedirectRefused, Transfer(Get(secure.port(), "/", true)).failure);
  EXPECT_TRUE(plain.Requests().empty());

  HttpTransferRequest unfollowed = Get(secure.port(), "/", true);
  unfollowed.redirects = Redirects::Refuse;
  HttpTransferResult got = Transfer(unfollowed);
  EXPECT_EQ(TransferFailure::None, got.failure);
  EXPECT_EQ(302, got.status_code);
}

TEST(HttpTransferTest, ProxyComesFromIeSettingsNeverFromTheEnvironment) {
  testing::TempMachine machine;
  RawHttpServer origin(Answer(HttpResponse(200, "origin")));
  RawHttpServer proxy(Answer(HttpResponse(200, "via proxy")));
  RawHttpServer env_proxy(Answer(HttpResponse(200, "env")));
  std::string env = "http://127.0.0.1:" + std::to_string(env_proxy.port());
  setenv("http_proxy", env.c_str(), 1);
  setenv("HTTPS_PROXY", env.c_str(), 1);
  setenv("ALL_PROXY", env.c_str(), 1);

  std::string body;
  HttpTransferRequest request = Get(origin.port(), "/o");
  request.access = ProxyAccess::Preconfigured;
  ASSERT_EQ(TransferFailure::None, Transfer(request, &body).failure);
  EXPECT_EQ("origin", body);

  std::string proxy_address = "127.0.0.1:" + std::to_string(proxy.port());
  SetIeProxy(1, "ftp=nothing:1; http=" + proxy_address);
  body.clear();
  ASSERT_EQ(TransferFailure::None, Transfer(request, &body).failure);
  EXPECT_EQ("via proxy", body);
  ASSERT_EQ(1u, proxy.Requests().size());
  EXPECT_EQ("GET http://127.0.0.1:" + std::to_string(origin.port()) + "/o HTTP/1.1",
            proxy.Requests()[0].request_line);

  SetIeProxy(1, proxy_address, "localhost;127.0.0.*");
  body.clear();
  ASSERT_EQ(TransferFailure::None, Transfer(request, &body).failure);
  EXPECT_EQ("origin", body);

  SetIeProxy(0, proxy_address);
  body.clear();
  ASSERT_EQ(TransferFailure::None, Transfer(request, &body).failure);
  EXPECT_EQ("origin", body);
  EXPECT_TRUE(env_proxy.Requests().empty());
  unsetenv("http_proxy");
  unsetenv("HTTPS_PROXY");
  unsetenv("ALL_PROXY");
}

TEST(HttpTransferTest, ProxyRefusalIsStatus407ForPlainAndTunnelledRequests) {
  testing::TempMachine machine({}, "[inet]\nca_bundle=" + Certificates().ca_file() + "\n");
  RawHttpServer proxy(Answer(HttpResponse(407, "", "Proxy-Authenticate: Basic realm=\"p\"\r\n")));
  for (bool secure : {false, true}) {
    HttpTransferRequest request = Get(9, "/", secure);
    request.access = ProxyAccess::Named;
    request.proxy_name = "127.0.0.1:" + std::to_string(proxy.port());
    request.proxy_user = "user";
    request.proxy_password = SecretFrom("pw", 2);
    HttpTransferResult got = Transfer(request);
    EXPECT_EQ(TransferFailure::None, got.failure) << got.error_text;
    EXPECT_EQ(407, got.status_code) << "secure " << secure;
  }
  std::vector<RecordedRequest> requests = proxy.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("GET http://127.0.0.1:9/ HTTP/1.1", requests[0].request_line);
  EXPECT_EQ("CONNECT 127.0.0.1:9 HTTP/1.1", requests.back().request_line);
  // The credentials went to the proxy (Basic after the challenge), never to the origin.
  bool saw_basic = false;
  for (const RecordedRequest& request : requests) {
    saw_basic |= request.head.find("Proxy-Authorization: Basic dXNlcjpwdw==\r\n") != std::string::npos;
  }
  EXPECT_TRUE(saw_basic);
}

TEST(HttpTransferTest, CookiesComeFromAndGoToTheMachineStore) {
  testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "", "Set-Cookie: sid=abc; Path=/\r\n"
                                                    "Set-Cookie: evil=1; Domain=example.com\r\n")));
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  ASSERT_EQ(1, InternetSetCookieA(url.c_str(), nullptr, "pre=1"));
  ASSERT_EQ(TransferFailure::None, Transfer(Get(server.port(), "/a")).failure);
  ASSERT_EQ(TransferFailure::None, Transfer(Get(server.port(), "/b")).failure);
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].head.find("\r\nCookie: pre=1\r\n"));
  EXPECT_NE(std::string::npos, requests[1].head.find("\r\nCookie: pre=1; sid=abc\r\n"));

  char buffer[64];
  DWORD size = sizeof(buffer);
  ASSERT_EQ(1, InternetGetCookieA(url.c_str(), nullptr, buffer, &size));
  EXPECT_STREQ("pre=1; sid=abc", buffer);
  EXPECT_EQ(15u, size);
  size = 5;
  EXPECT_EQ(0, InternetGetCookieA(url.c_str(), nullptr, buffer, &size));
  EXPECT_EQ(15u, size);
  size = sizeof(buffer);
  EXPECT_EQ(0, InternetGetCookieA("http://other.host/", nullptr, buffer, &size));

  HttpTransferRequest off = Get(server.port(), "/c");
  off.cookies = AutomaticCookies::Off;
  ASSERT_EQ(TransferFailure::None, Transfer(off).failure);
  EXPECT_EQ(std::string::npos, server.Requests().back().head.find("Cookie:"));
}

TEST(HttpTransferTest, ThroughARealProxyPlainAndTunnelled) {
  testing::TempMachine machine({}, "[inet]\nca_bundle=" + Certificates().ca_file() + "\n");
  testing::TinyProxy proxy("user", "pw");
  RawHttpServer plain(Answer(HttpResponse(200, "plain")));
  RawHttpServer secure(Answer(HttpResponse(200, "secure")), Certificates().server_cert(),
                       Certificates().server_key());
  struct Case {
    std::uint16_t port;
    bool secure;
    bool credentials;
    int status;
    const char* body;
  } cases[] = {
      {plain.port(), false, true, 200, "plain"},
      {secure.port(), true, true, 200, "secure"},
      {plain.port(), false, false, 407, ""},
      {secure.port(), true, false, 407, ""},
  };
  for (const Case& c : cases) {
    HttpTransferRequest request = Get(c.port, "/through", c.secure);
    request.access = ProxyAccess::Named;
    request.proxy_name = proxy.address();
    if (c.credentials) {
      request.proxy_user = "user";
      request.proxy_password = SecretFrom("pw", 2);
    }
    std::string body;
    HttpTransferResult got = Transfer(request, &body);
    EXPECT_EQ(TransferFailure::None, got.failure) << got.error_text;
    EXPECT_EQ(c.status, got.status_code) << c.secure << c.credentials;
    if (c.status == 200) {
      EXPECT_EQ(c.body, body);
    }
  }
  ASSERT_EQ(1u, plain.Requests().size());
  EXPECT_EQ("GET /through HTTP/1.0", plain.Requests()[0].request_line);  // tinyproxy speaks 1.0
  EXPECT_EQ(std::string::npos, plain.Requests()[0].head.find("Proxy-Authorization"));
  EXPECT_EQ(1u, secure.Requests().size());
}

}  // namespace
}  // namespace plat
