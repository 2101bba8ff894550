// Cookies on a transfer that is redirected: a portal on 127.0.0.1 sends the client on to a
// second server reached as "localhost", so the two hops have different hosts. Each server
// records what it got, and the machine's store shows what was filed where.
#include <gtest/gtest.h>

#include "platform/inet/cookie_store.h"
#include "platform/inet/http_transfer.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::CannedReply;
using testing::Ending;
using testing::HttpResponse;
using testing::RawHttpServer;
using testing::RecordedRequest;

std::string CookieLine(const RecordedRequest& request) {
  std::size_t start = request.head.find("\r\nCookie: ");
  if (start == std::string::npos) {
    return "";
  }
  start += 10;
  return request.head.substr(start, request.head.find("\r\n", start) - start);
}

class CookieHopsTest : public ::testing::Test {
 protected:
  CookieHopsTest()
      : m_other([this](const RecordedRequest&) {
          return CannedReply{m_other_reply, Ending::KeepAlive};
        }),
        m_portal([this](const RecordedRequest& request) {
          bool first = request.request_line.rfind("GET /login", 0) == 0;
          return CannedReply{first ? m_portal_reply : HttpResponse(200, "portal"),
                             Ending::KeepAlive};
        }) {}

  // The portal answers its first request with portal_reply, the other server every request
  // with other_reply. Requires: no request is under way.
  void Serve(std::string portal_reply, std::string other_reply) {
    m_portal_reply = std::move(portal_reply);
    m_other_reply = std::move(other_reply);
  }
  std::string Other(const std::string& object) {
    return "http://localhost:" + std::to_string(m_other.port()) + object;
  }
  std::string Portal(const std::string& object) {
    return "http://127.0.0.1:" + std::to_string(m_portal.port()) + object;
  }
  HttpTransferResult Login() {
    HttpTransferRequest request;
    request.access = ProxyAccess::Direct;
    request.host = "127.0.0.1";
    request.port = m_portal.port();
    request.object = "/login";
    return PerformHttpTransfer(request, [](const char*, std::size_t) { return true; });
  }
  // What the store would send to url now.
  std::string Stored(const std::string& url) {
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    return InternetGetCookieA(url.c_str(), nullptr, buffer, &size) != 0 ? buffer : "";
  }

  testing::TempMachine m_machine;
  std::string m_portal_reply;
  std::string m_other_reply;
  RawHttpServer m_other;
  RawHttpServer m_portal;
};

TEST_F(CookieHopsTest, EachHopGetsTheCookiesOfItsOwnHost) {
  Serve(HttpResponse(302, "", "Location: " + Other("/landing") + "\r\n"), HttpResponse(200, "x"));
  ASSERT_EQ(1, InternetSetCookieA(Portal("/").c_str(), nullptr, "portal_session=secret; Path=/"));
  ASSERT_EQ(1, InternetSetCookieA(Other("/").c_str(), nullptr, "other_session=mine; Path=/"));
  HttpTransferResult got = Login();
  ASSERT_EQ(TransferFailure::None, got.failure) << got.error_text;
  EXPECT_EQ(200, got.status_code);
  ASSERT_EQ(1u, m_portal.Requests().size());
  EXPECT_EQ("portal_session=secret", CookieLine(m_portal.Requests()[0]));
  ASSERT_EQ(1u, m_other.Requests().size());
  EXPECT_EQ("other_session=mine", CookieLine(m_other.Requests()[0]));
}

TEST_F(CookieHopsTest, EachAnswersCookiesAreFiledUnderTheUrlThatSentThem) {
  Serve(HttpResponse(302, "",
                     "Set-Cookie: from_portal=1; Path=/\r\n"
                     "Location: " + Other("/landing") + "\r\n"),
        HttpResponse(200, "",
                     "Set-Cookie: planted=1; Path=/\r\n"
                     "Set-Cookie: aimed=1; Path=/; Domain=127.0.0.1\r\n"));
  ASSERT_EQ(TransferFailure::None, Login().failure);
  EXPECT_EQ("from_portal=1", Stored(Portal("/")));
  EXPECT_EQ("planted=1", Stored(Other("/")));
  // The portal's cookie, set on the redirect, did not travel to the other host either.
  ASSERT_EQ(1u, m_other.Requests().size());
  EXPECT_EQ("", CookieLine(m_other.Requests()[0]));
}

TEST_F(CookieHopsTest, ACookieSetOnAFollowedRedirectIsSentOnTheNextHop) {
  Serve(HttpResponse(302, "",
                     "Set-Cookie: step=1; Path=/\r\n"
                     "Set-Cookie: narrow=1; Path=/elsewhere\r\n"
                     "Location: /home\r\n"),
        "");
  ASSERT_EQ(TransferFailure::None, Login().failure);
  std::vector<RecordedRequest> requests = m_portal.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("GET /home HTTP/1.1", requests[1].request_line);
  EXPECT_EQ("step=1", CookieLine(requests[1]));
  EXPECT_EQ("narrow=1; step=1", Stored(Portal("/elsewhere")));
}

}  // namespace
}  // namespace plat
