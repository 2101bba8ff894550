// Cookie lifetimes in the machine's store on a fake clock: what the server's Set-Cookie fields
// give a lifetime, what is sent as time passes, what is left in the store file, and stores
// written before lifetimes were kept.
#include "platform/inet/cookie_store.h"

#include <gtest/gtest.h>

#include "platform/machine/file_system.h"
#include "platform/inet/http_transfer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::CannedReply;
using testing::Ending;
using testing::HttpResponse;
using testing::RawHttpServer;
using testing::RecordedRequest;

constexpr std::int64_t kSecond = 1000000;
constexpr char kUrl[] = "http://dir.example.com/a/page";

class CookieStoreTest : public ::testing::Test {
 protected:
  CookieStoreTest() : m_machine(MachineServices{nullptr, &m_clock, nullptr, nullptr}) {}

  // The cookies sent to kUrl now, "" for none.
  std::string Sent() {
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    return InternetGetCookieA(kUrl, nullptr, buffer, &size) != 0 ? buffer : "";
  }
  std::string StorePath() {
    return m_machine.Host(m_machine.machine().UserProfile() + "\\Cookies") + "/cookies.txt";
  }
  std::string StoreText() {
    Result<std::string> text = ReadWholeFile(m_machine.machine().fs(), StorePath());
    return text.ok() ? text.value() : "";
  }

  testing::FakeClock m_clock;  // 2006-03-07 09:05:02 UTC
  testing::TempMachine m_machine;
};

TEST_F(CookieStoreTest, ServerLifetimesDecideWhatIsSentAndKept) {
  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, "",
                                    "Set-Cookie: a=1; Max-Age=60\r\n"
                                    "Set-Cookie: b=2; Expires=Tue, 07 Mar 2006 10:05:02 GMT\r\n"
                                    "Set-Cookie: c=3\r\n"
                                    "Set-Cookie: d=4; Expires=Mon, 06 Mar 2006 00:00:00 GMT; "
                                    "Max-Age=7200\r\n"
                                    "Set-Cookie: e=5; Max-Age=soon\r\n"),
                       Ending::KeepAlive};
  });
  HttpTransferRequest request;
  request.access = ProxyAccess::Direct;
  request.host = "127.0.0.1";
  request.port = server.port();
  request.object = "/x";
  auto transfer = [&request] {
    return PerformHttpTransfer(request, [](const char*, std::size_t) { return true; }).failure;
  };
  ASSERT_EQ(TransferFailure::None, transfer());
  ASSERT_EQ(TransferFailure::None, transfer());
  m_clock.Advance(61 * kSecond);  // a is over
  ASSERT_EQ(TransferFailure::None, transfer());
  m_clock.Advance(3600 * kSecond);  // so is b; d lives on by its Max-Age
  ASSERT_EQ(TransferFailure::None, transfer());
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(4u, requests.size());
  EXPECT_EQ(std::string::npos, requests[0].head.find("Cookie:"));
  EXPECT_NE(std::string::npos, requests[1].head.find("\r\nCookie: a=1; b=2; c=3; d=4; e=5\r\n"));
  EXPECT_NE(std::string::npos, requests[2].head.find("\r\nCookie: b=2; c=3; d=4; e=5\r\n"));
  EXPECT_NE(std::string::npos, requests[3].head.find("\r\nCookie: c=3; d=4; e=5\r\n"));
}

TEST_F(CookieStoreTest, AnEndedLifetimeDeletesTheStoredCookie) {
  const char* const endings[] = {
      "s=gone; Max-Age=0",
      "s=gone; Max-Age=-5",
      "s=gone; Expires=Tue, 07 Mar 2006 09:05:02 GMT",  // exactly now
      "s=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
      "s=gone; Expires=Wed, 01 Jan 2031 00:00:00 GMT; Max-Age=0",
  };
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "keep=1"));
  for (const char* ending : endings) {
    ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "s=1; Max-Age=3600")) << ending;
    ASSERT_EQ("keep=1; s=1", Sent()) << ending;
    ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, ending)) << ending;
    EXPECT_EQ("keep=1", Sent()) << ending;
    EXPECT_EQ(std::string::npos, StoreText().find("\ts\t")) << ending;
  }
}

TEST_F(CookieStoreTest, ExpiredCookiesLeaveTheFileAtTheNextWrite) {
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "short=1; Max-Age=10"));
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "long=2; Max-Age=1000"));
  EXPECT_EQ("dir.example.com\t/a\t0\tshort\t1\t1141722312\n"
            "dir.example.com\t/a\t0\tlong\t2\t1141723302\n",
            StoreText());
  m_clock.Advance(11 * kSecond);
  EXPECT_EQ("long=2", Sent());
  EXPECT_NE(std::string::npos, StoreText().find("short"));  // reading writes nothing
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "other=3"));
  EXPECT_EQ("dir.example.com\t/a\t0\tlong\t2\t1141723302\n"
            "dir.example.com\t/a\t0\tother\t3\n",
            StoreText());
}

TEST_F(CookieStoreTest, StoresWithoutLifetimesAreReadAsBefore) {
  std::string old_store =
      "dir.example.com\t/\t0\told\tv\n"
      "dir.example.com\t/\t0\tdated\tw\t1141722400\n"
      "dir.example.com\t/\t0\tdamaged\tx\tsoon\n";
  ASSERT_TRUE(InternetSetCookieA(kUrl, nullptr, "first=0"));  // makes the Cookies folder
  ASSERT_TRUE(WriteFileAtomically(m_machine.machine().fs(), StorePath(), old_store.data(),
                                  old_store.size())
                  .ok());
  EXPECT_EQ("old=v; dated=w", Sent());
  m_clock.Advance(10LL * 365 * 86400 * kSecond);
  EXPECT_EQ("old=v", Sent());
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "new=1"));
  EXPECT_EQ("dir.example.com\t/\t0\told\tv\n"
            "dir.example.com\t/a\t0\tnew\t1\n",
            StoreText());
}

}  // namespace
}  // namespace plat
