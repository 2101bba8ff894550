// The channel helper against real servers on 127.0.0.1: buffers and lengths, texts of each
// failure, the request on the wire, proxies and progress.
#include "channel/http_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/registry/registry_api.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/tiny_proxy.h"

namespace vexaclient {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

RawHttpServer::Handler Answer(std::string bytes) {
  return [bytes](const RecordedRequest&) { return CannedReply{bytes, Ending::KeepAlive}; };
}

struct Reply {
  BOOL ok = FALSE;
  std::string buffer;  // every byte the length covers
  int length = -1;
  bool terminated = false;
};

Reply Send(std::uint16_t port, const char* proxy, int verb = 1, const char* object = "/f",
           DownloadProgress* progress = nullptr, BOOL secure = FALSE) {
  CHttpRequest request;
  char* response = nullptr;
  Reply reply;
  std::string port_text = std::to_string(port);
  reply.ok = request.SendHttpRequest(secure, verb, proxy, "127.0.0.1", port_text.c_str(), object,
                                     nullptr, 0, &response, &reply.length, progress);
  EXPECT_NE(nullptr, response);
  if (response != nullptr) {
    reply.buffer.assign(response, static_cast<std::size_t>(reply.length));
    std::size_t end = reply.ok ? static_cast<std::size_t>(reply.length)
                               : static_cast<std::size_t>(reply.length) - 1;
    reply.terminated = response[end] == '\0';
    delete[] response;
  }
  return reply;
}

TEST(VexaClientHttpTest, BuffersAndTextsOfEachOutcome) {
  plat::testing::TempMachine machine({}, "[inet]\nmax_response_bytes=100000\n");
  struct Case {
    const char* name;
    std::string reply;
    BOOL ok;
    std::string buffer;
    int length;
  } cases[] = {
      {"body", HttpResponse(200, std::string("a\0b", 3)), TRUE, std::string("a\0b", 3), 3},
      {"empty body", HttpResponse(200, ""), TRUE, "", 0},
      {"not found", HttpResponse(404, "gone"), FALSE,
       std::string("SendRequest of CHttpFile failed.\0", 33), 33},
      {"proxy refusal", HttpResponse(407, ""), FALSE,
       std::string("Your proxy server need an authorization.\0", 41), 41},
      {"over the size cap", HttpResponse(200, std::string(100001, 'x')), FALSE,
       std::string("No enough memory.\0", 18), 18},
  };
  for (const Case& c : cases) {
    RawHttpServer server(Answer(c.reply));
    Reply got = Send(server.port(), "NONEPROXY");
    EXPECT_EQ(c.ok, got.ok) << c.name;
    EXPECT_EQ(c.length, got.length) << c.name;
    EXPECT_EQ(c.buffer, got.buffer) << c.name;
    EXPECT_TRUE(got.terminated) << c.name;
  }
}

TEST(VexaClientHttpTest, PlatformFailuresGiveTheirMessage) {
  plat::testing::TempMachine machine({}, "[inet]\nca_bundle=/nonexistent/ca.pem\n");
  Reply refused = Send(1, "NONEPROXY");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ("A connection with the server could not be established",
            refused.buffer.substr(0, refused.buffer.size() - 1));
  plat::testing::TestCertificates certificates;
  RawHttpServer untrusted(Answer(HttpResponse(200, "x")), certificates.rogue_cert(),
                          certificates.rogue_key());
  Reply tls = Send(untrusted.port(), "NONEPROXY", 1, "/", nullptr, TRUE);
  EXPECT_FALSE(tls.ok);
  EXPECT_LE(tls.length, 128);
  Reply bad_port = Send(0, "NONEPROXY", 1, "/");
  EXPECT_FALSE(bad_port.ok);
  CHttpRequest request;
  char* response = nullptr;
  int length = 0;
  EXPECT_FALSE(request.SendHttpRequest(FALSE, 1, "NONEPROXY", "127.0.0.1", "70000", "/", nullptr,
                                       0, &response, &length, nullptr));
  delete[] response;
  EXPECT_FALSE(request.SendHttpRequest(FALSE, 7, "NONEPROXY", "127.0.0.1", "80", "/", nullptr, 0,
                                       &response, &length, nullptr));
  delete[] response;
}

TEST(VexaClientHttpTest, RequestLineCarriesVerbObjectAndUserAgent) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "ok")));
  const char* methods[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};
  for (int verb = 0; verb < 7; ++verb) {
    EXPECT_TRUE(Send(server.port(), "NONEPROXY", verb, "upd/list.txt").ok) << verb;
  }
  EXPECT_TRUE(Send(server.port(), "NONEPROXY", 1, nullptr).ok);
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(8u, requests.size());
  std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  for (int verb = 0; verb < 7; ++verb) {
    EXPECT_EQ(std::string(methods[verb]) + " /upd/list.txt HTTP/1.1", requests[verb].request_line);
  }
  EXPECT_EQ("GET /upd/list.txt HTTP/1.1\r\n" + host + "User-Agent: VEXAClient\r\n\r\n",
            requests[1].raw);
  EXPECT_EQ("GET / HTTP/1.1\r\n" + host + "User-Agent: VEXAClient\r\n\r\n", requests[7].raw);
}

TEST(VexaClientHttpTest, FirewallProxyFromTheClientSettingsGetsItsCredentials) {
  plat::testing::TempMachine machine;
  RawHttpServer proxy([](const RecordedRequest& request) {
    if (request.head.find("Proxy-Authorization: Basic ZnctdXNlcjpmdy1wdw==\r\n") !=
        std::string::npos) {
      return CannedReply{HttpResponse(200, "through firewall"), Ending::KeepAlive};
    }
    return CannedReply{HttpResponse(407, "", "Proxy-Authenticate: Basic realm=\"fw\"\r\n"),
                       Ending::KeepAlive};
  });
  auto set = [](plat::HKEY root, const char* path, const char* name, plat::DWORD type,
                const void* data, plat::DWORD size) {
    plat::HKEY key = nullptr;
    ASSERT_EQ(0, plat::RegCreateKeyExA(root, path, 0, nullptr, 0, plat::KEY_ALL_ACCESS, nullptr,
                                       &key, nullptr));
    plat::RegSetValueExA(key, name, 0, type, static_cast<const plat::BYTE*>(data), size);
    plat::RegCloseKey(key);
  };
  const char* ie = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  const char* comm = "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Comm";
  plat::DWORD one = 1;
  plat::DWORD port = proxy.port();
  set(plat::HKEY_CURRENT_USER, ie, "ProxyEnable", plat::REG_DWORD, &one, 4);
  set(plat::HKEY_CURRENT_USER, ie, "ProxyServer", plat::REG_SZ, "http=127.0.0.1:1;https=127.0.0.1:2", 35);
  set(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Settings",
      "Installed", plat::REG_DWORD, &one, 4);
  set(plat::HKEY_LOCAL_MACHINE, comm, "ByFireWall", plat::REG_DWORD, &one, 4);
  set(plat::HKEY_LOCAL_MACHINE, comm, "FirewallAddr", plat::REG_SZ, "127.0.0.1", 10);
  set(plat::HKEY_LOCAL_MACHINE, comm, "FirewallPort", plat::REG_DWORD, &port, 4);
  set(plat::HKEY_LOCAL_MACHINE, comm, "FirewallUser", plat::REG_SZ, "fw-user", 8);
  set(plat::HKEY_LOCAL_MACHINE, comm, "FirewallPwd", plat::REG_SZ, "fw-pw", 6);

  Reply got = Send(9, nullptr, 1, "/m");
  EXPECT_TRUE(got.ok) << got.buffer;
  EXPECT_EQ("through firewall", got.buffer);
  ASSERT_EQ(2u, proxy.Requests().size());
  EXPECT_EQ("GET http://127.0.0.1:9/m HTTP/1.1", proxy.Requests()[0].request_line);
}

class RecordingBar : public ProgressBar {
 public:
  bool IsWindow() const override { return m_alive; }
  void SetPos(int position) override { m_positions.push_back(position); }
  bool m_alive = true;
  std::vector<int> m_positions;
};

TEST(VexaClientHttpTest, ProgressMovesPerChunkAndStaysInRange) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, std::string(25000, 'z'))));
  RecordingBar bar;
  DownloadProgress progress;
  progress.done_kilobytes = 0;
  progress.total_kilobytes = 50;
  progress.bar = &bar;
  ASSERT_TRUE(Send(server.port(), "NONEPROXY", 1, "/", &progress).ok);
  EXPECT_EQ((std::vector<int>{20, 40, 48}), bar.m_positions);

  struct Case {
    float done;
    float total;
    bool alive;
    std::vector<int> positions;
  } cases[] = {
      {0, 0, true, {}},           // no total: nothing to show
      {100, 50, true, {100}},     // the sizes were understated
      {0, 50, false, {}},         // the dialog has gone
  };
  for (const Case& c : cases) {
    RecordingBar other;
    other.m_alive = c.alive;
    DownloadProgress record{c.done, c.total, &other};
    OnDownloadProgress(&record, 10);
    EXPECT_EQ(c.positions, other.m_positions);
  }
  OnDownloadProgress(nullptr, 1);
}

TEST(VexaClientHttpTest, EntryRefusesMissingArgumentsWithoutTouchingOutputs) {
  plat::testing::TempMachine machine;
  char* response = reinterpret_cast<char*>(0x1);
  int length = 77;
  EXPECT_EQ(2, HttpRequest(nullptr, "/x", &response, &length, nullptr));
  EXPECT_EQ(reinterpret_cast<char*>(0x1), response);
  EXPECT_EQ(77, length);
}

TEST(VexaClientHttpTest, ExplicitProxyCredentialsReachARealProxy) {
  plat::testing::TempMachine machine;
  plat::testing::TinyProxy proxy("user", "secret");
  RawHttpServer origin(Answer(HttpResponse(200, "origin")));
  std::string with = proxy.address() + ";user;secret";
  std::string without = proxy.address();
  Reply ok = Send(origin.port(), with.c_str());
  EXPECT_TRUE(ok.ok) << ok.buffer;
  EXPECT_EQ("origin", ok.buffer);
  Reply refused = Send(origin.port(), without.c_str());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(std::string("Your proxy server need an authorization.") + '\0', refused.buffer);
  EXPECT_EQ(1u, origin.Requests().size());
}

}  // namespace
}  // namespace vexaclient
