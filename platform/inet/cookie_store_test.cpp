// The machine's store on a fake clock: what the server's Set-Cookie fields give a lifetime, what
// is sent as time passes, what is left in the store file, stores written before lifetimes were
// kept, which domains a host may set cookies for, the order cookies are sent in and the caps
// that hold a flood of cookies.
#include "platform/inet/cookie_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/machine/file_system.h"
#include "platform/inet/http_transfer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::CannedReply;
using testing::Ending;
using testing::HttpResponse;
using testing::RawHttpServer;
using testing::RecordedRequest;

// The fake clock counts microseconds, the same unit NowSeconds divides by 1000000, so Advance(61 *
// kSecond) moves the store's clock on by 61 seconds.
constexpr std::int64_t kSecond = 1000000;

// A GET of object from the server on 127.0.0.1 at port, with the store's cookies.
TransferFailure GetFrom(std::uint16_t port, const std::string& object) {
  HttpTransferRequest request;
  request.access = ProxyAccess::Direct;
  request.host = "127.0.0.1";
  request.port = port;
  request.object = object;
  // The body sink accepts every chunk, so only the failure code is kept. Cookies go through the
  // current machine's store.
  return PerformHttpTransfer(request, [](const char*, std::size_t) { return true; }).failure;
}
// Cookies set from this URL without a Path get the default path "/a", as the expected store texts
// show.
constexpr char kUrl[] = "http://dir.example.com/a/page";

class CookieStoreTest : public ::testing::Test {
 protected:
  // m_clock is declared before m_machine, so the clock is constructed before the machine that is
  // handed its address. The TempMachine becomes the process's current machine, which the
  // Internet*CookieA calls use.
  CookieStoreTest() : m_machine(MachineServices{nullptr, &m_clock, nullptr, nullptr}) {}

  // The cookies sent to kUrl now, "" for none.
  std::string Sent(const char* url = kUrl) {
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    // A failed call returns "", whether no cookie applies or 256 bytes are too few.
    return InternetGetCookieA(url, nullptr, buffer, &size) != 0 ? buffer : "";
  }
  std::string StorePath() {
    return m_machine.Host(m_machine.machine().UserProfile() + "\\Cookies") + "/cookies.txt";
  }
  std::string StoreText() {
    Result<std::string> text = ReadWholeFile(m_machine.machine().fs(), StorePath());
    return text.ok() ? text.value() : "";
  }

  // This instant is 1141722302 seconds. A Max-Age of 10 stores an expiry of 1141722312.
  testing::FakeClock m_clock;  // 2006-03-07 09:05:02 UTC
  testing::TempMachine m_machine;
};

TEST_F(CookieStoreTest, ServerLifetimesDecideWhatIsSentAndKept) {
  RawHttpServer server([](const RecordedRequest&) {
    // d has an Expires in the past, but its Max-Age of 7200 wins. e's Max-Age is not a number, so
    // e has no lifetime, like c.
    return CannedReply{HttpResponse(200, "",
                                    "Set-Cookie: a=1; Max-Age=60\r\n"
                                    "Set-Cookie: b=2; Expires=Tue, 07 Mar 2006 10:05:02 GMT\r\n"
                                    "Set-Cookie: c=3\r\n"
                                    "Set-Cookie: d=4; Expires=Mon, 06 Mar 2006 00:00:00 GMT; "
                                    "Max-Age=7200\r\n"
                                    "Set-Cookie: e=5; Max-Age=soon\r\n"),
                       Ending::KeepAlive};
  });
  auto transfer = [&server] { return GetFrom(server.port(), "/x"); };
  ASSERT_EQ(TransferFailure::None, transfer());
  ASSERT_EQ(TransferFailure::None, transfer());
  // At 61 seconds a's Max-Age of 60 is over.
  m_clock.Advance(61 * kSecond);  // a is over
  ASSERT_EQ(TransferFailure::None, transfer());
  // At 3661 seconds b's Expires, one hour after the start, has passed, while d's 7200 seconds have
  // not.
  m_clock.Advance(3600 * kSecond);  // so is b; d lives on by its Max-Age
  ASSERT_EQ(TransferFailure::None, transfer());
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(4u, requests.size());
  EXPECT_EQ(std::string::npos, requests[0].head.find("Cookie:"));
  // The first request went out with an empty store. All five cookies have path "/", the default
  // for "/x", so they are sent in creation order.
  EXPECT_NE(std::string::npos, requests[1].head.find("\r\nCookie: a=1; b=2; c=3; d=4; e=5\r\n"));
  EXPECT_NE(std::string::npos, requests[2].head.find("\r\nCookie: b=2; c=3; d=4; e=5\r\n"));
  EXPECT_NE(std::string::npos, requests[3].head.find("\r\nCookie: c=3; d=4; e=5\r\n"));
}

TEST_F(CookieStoreTest, AnEndedLifetimeDeletesTheStoredCookie) {
  // Max-Age of zero or below, an Expires equal to now, and Max-Age=0 over a future Expires all
  // count as an ended lifetime.
  const char* const endings[] = {
      "s=gone; Max-Age=0",
      "s=gone; Max-Age=-5",
      "s=gone; Expires=Tue, 07 Mar 2006 09:05:02 GMT",  // exactly now
      "s=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
      "s=gone; Expires=Wed, 01 Jan 2031 00:00:00 GMT; Max-Age=0",
  };
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "keep=1"));
  for (const char* ending : endings) {
    // s is stored again on each pass, so every ending is checked against a live cookie. keep was
    // created first and stays in front.
    ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "s=1; Max-Age=3600")) << ending;
    ASSERT_EQ("keep=1; s=1", Sent()) << ending;
    ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, ending)) << ending;
    EXPECT_EQ("keep=1", Sent()) << ending;
    // The tabs around the name match the name field of a store line only.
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
  // HeaderFor skips the expired cookie but never writes. Expired lines leave only when a later set
  // rewrites the file.
  EXPECT_NE(std::string::npos, StoreText().find("short"));  // reading writes nothing
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "other=3"));
  // other has no lifetime, so its line has five fields.
  EXPECT_EQ("dir.example.com\t/a\t0\tlong\t2\t1141723302\n"
            "dir.example.com\t/a\t0\tother\t3\n",
            StoreText());
}

TEST_F(CookieStoreTest, StoresWithoutLifetimesAreReadAsBefore) {
  // The five-field line never expires, dated expires 98 seconds after the start, and damaged has
  // an unreadable expiry.
  std::string old_store =
      "dir.example.com\t/\t0\told\tv\n"
      "dir.example.com\t/\t0\tdated\tw\t1141722400\n"
      "dir.example.com\t/\t0\tdamaged\tx\tsoon\n";
  // This call only makes the Cookies folder. The file is then overwritten, so first=0 is gone.
  ASSERT_TRUE(InternetSetCookieA(kUrl, nullptr, "first=0"));  // makes the Cookies folder
  ASSERT_TRUE(WriteFileAtomically(m_machine.machine().fs(), StorePath(), old_store.data(),
                                  old_store.size())
                  .ok());
  // Path "/" matches "/a/page". The damaged line is dropped when loaded, not taken for a cookie
  // without expiry.
  EXPECT_EQ("old=v; dated=w", Sent());
  m_clock.Advance(10LL * 365 * 86400 * kSecond);
  EXPECT_EQ("old=v", Sent());
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "new=1"));
  // The rewrite drops dated as expired and never saw damaged.
  EXPECT_EQ("dir.example.com\t/\t0\told\tv\n"
            "dir.example.com\t/a\t0\tnew\t1\n",
            StoreText());
}

TEST_F(CookieStoreTest, DomainAndPathAttributesAsBrowsersReadThem) {
  struct Case {
    const char* from;
    const char* cookie;
    bool accepted;
    const char* sent_to;      // "" when refused
    const char* not_sent_to;  // "" for no check
  } cases[] = {
      {"http://www.example.com/", "k=1; Domain=com", false, "", ""},
      {"http://www.example.com.cn/", "k=1; Domain=com.cn", false, "", ""},
      {"http://www.example.com.cn/", "k=1; Domain=.example.com.cn", true, "http://mail.example.com.cn/",
       "http://example.com/"},
      {"http://localhost/", "k=1; Domain=localhost", true, "http://localhost/", "http://a.localhost/"},
      {"http://www.example.com/", "k=1; Domain=evil.com; Domain=example.com", true,
       "http://shop.example.com/", "http://evil.com/"},
      {"http://www.example.com/", "k=1; Domain=example.com; Domain=evil.com", false, "", ""},
      {"http://www.example.com/", "k=1; Domain=example.com; Domain=", true, "http://shop.example.com/", ""},
      {"http://www.example.com/a/page", "k=1; Path=/other; Path=", true, "http://www.example.com/a/x",
       "http://www.example.com/other"},
      {"http://www.example.com/a/page", "k=1; Path=/; Path=relative", true,
       "http://www.example.com/a/x", "http://www.example.com/b"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh machine, which becomes the current one, so no case sees another's
    // cookies. The clock is shared.
    testing::TempMachine machine(MachineServices{nullptr, &m_clock, nullptr, nullptr});
    EXPECT_EQ(c.accepted ? 1 : 0, InternetSetCookieA(c.from, nullptr, c.cookie)) << c.cookie;
    if (c.accepted) {
      EXPECT_EQ("k=1", Sent(c.sent_to)) << c.cookie;
    }
    if (*c.not_sent_to != '\0') {
      EXPECT_EQ("", Sent(c.not_sent_to)) << c.cookie;
    }
  }
}

// An IP address is no domain: a cookie from 127.0.0.1 may name the address itself (and is then
// for that address only), never a suffix of it.
TEST_F(CookieStoreTest, CookiesFromAnIpAddressStayWithIt) {
  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, "",
                                    "Set-Cookie: suffix=1; Domain=0.0.1\r\n"
                                    "Set-Cookie: dotted=1; Domain=.0.1\r\n"
                                    "Set-Cookie: self=1; Domain=127.0.0.1\r\n"),
                       Ending::KeepAlive};
  });
  ASSERT_EQ(TransferFailure::None, GetFrom(server.port(), "/"));
  EXPECT_EQ("self=1", Sent("http://127.0.0.1/"));
  EXPECT_EQ("", Sent("http://10.0.0.1/"));
  EXPECT_EQ("", Sent("http://7.127.0.0.1/"));
}

// Creation order is b, a, c, d. Sent order sorts by path length: d ("/a/page"), then a, then b and
// c in creation order.
TEST_F(CookieStoreTest, LongerPathsFirstThenEarlierCreated) {
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "b=2; Path=/"));
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "a=1; Path=/a"));
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "c=3; Path=/"));
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "d=4; Path=/a/page"));
  // The replacement keeps b's place ahead of c.
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "b=9; Path=/"));  // keeps b's creation time
  EXPECT_EQ("d=4; a=1; b=9; c=3", Sent());
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "b=0; Path=/; Max-Age=0"));
  // After the delete, b is new and goes after c.
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "b=5; Path=/"));  // created anew
  EXPECT_EQ("d=4; a=1; c=3; b=5", Sent());
}

// A server that sends a thousand cookies gets one write of the store and keeps its newest 50.
TEST(CookieFloodTest, OneWritePerResponseAndAtMostFiftyCookiesPerHost) {
  auto host = NewHostFileSystem();
  testing::FaultyFileSystem counting(*host);
  MachineServices services;
  services.fs = &counting;
  testing::TempMachine machine(services);
  testing::FaultPlan plan;
  // The plan counts Rename calls on paths containing "cookies.txt". With nth never reached, no
  // fault fires, and one call stands for one write of the store.
  plan.ops = {testing::FileOp::Rename};
  plan.path_contains = "cookies.txt";
  plan.nth = ~std::uint64_t{0};  // never reached: the plan only counts
  counting.Arm(plan);
  std::string flood;
  for (int i = 0; i < 1000; ++i) {
    flood += "Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  }
  RawHttpServer server([flood](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, "", flood), Ending::KeepAlive};
  });
  ASSERT_EQ(TransferFailure::None, GetFrom(server.port(), "/"));
  EXPECT_EQ(1u, counting.matching_calls());
  std::string expected;
  for (int i = 950; i < 1000; ++i) {
    expected += (expected.empty() ? "c" : "; c") + std::to_string(i) + "=" + std::to_string(i);
  }
  // Fifty "cNNN=NNN" pairs with separators need about 500 bytes, more than the fixture's 256.
  char buffer[2048] = {};
  DWORD size = sizeof(buffer);
  ASSERT_EQ(1, InternetGetCookieA("http://127.0.0.1/", nullptr, buffer, &size));
  EXPECT_EQ(expected, buffer);
}

TEST_F(CookieStoreTest, AFullStoreDropsItsOldestCookie) {
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "first=0"));  // makes the Cookies folder
  std::string full;
  for (int i = 0; i < 3000; ++i) {
    // These are 3000 cookies on distinct hosts, so only the 3000 total cap applies. They overwrite
    // first=0.
    full += "h" + std::to_string(i) + ".example.com\t/\t0\tn\tv\n";
  }
  ASSERT_TRUE(WriteFileAtomically(m_machine.machine().fs(), StorePath(), full.data(), full.size())
                  .ok());
  // With 3001 cookies and none expired, counting from the newest drops the oldest, h0, so the file
  // now starts with h1.
  ASSERT_EQ(1, InternetSetCookieA(kUrl, nullptr, "newest=1"));
  std::string text = StoreText();
  EXPECT_EQ(3000, std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(0u, text.find("h1.example.com\t"));
  EXPECT_NE(std::string::npos, text.find("\tnewest\t1\n"));
}

// A store works on the machine it is given, whichever machine is the process's current one.
TEST(CookieStoreMachineTest, KeepsItsCookiesOnTheMachineItIsGiven) {
  testing::TempMachine given;
  // The machine made last is current, so the store below must use given and not this one.
  testing::TempMachine current;  // the process's current machine from here on
  Result<Url> url = ParseUrl(kUrl);
  ASSERT_TRUE(url.ok());
  CookieStore store(given.machine());
  ASSERT_TRUE(store.SetCookie(url.value(), "a=1").ok());
  EXPECT_EQ("a=1", store.HeaderFor(url.value()));
  EXPECT_EQ("", CookieStore(current.machine()).HeaderFor(url.value()));
  DWORD size = 0;
  // The current machine's store is empty, so even the size query fails.
  EXPECT_FALSE(InternetGetCookieA(kUrl, nullptr, nullptr, &size));
}

}  // namespace
}  // namespace plat
