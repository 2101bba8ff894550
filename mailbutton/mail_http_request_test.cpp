// The mail helper against real servers on 127.0.0.1: header lines as added, the success and
// failure buffers, the raw headers and their lookup, and the strict proxy discovery.
#include "mailbutton/mail_http_request.h"

#include <gtest/gtest.h>

#include "platform/registry/registry_api.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace dorvik {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

// Every request gets the same bytes, sent exactly as given, so a test controls the status line,
// headers and body; the connection is kept alive.
RawHttpServer::Handler Answer(std::string bytes) {
  return [bytes](const RecordedRequest&) { return CannedReply{bytes, Ending::KeepAlive}; };
}

// A plain-HTTP GET (verb 1) with "NONEPROXY" unless a test passes another proxy; the port argument
// is null because only the host text's port counts.
std::string Send(CHttpRequest& request, std::uint16_t port, BOOL* ok, int verb = 1,
                 const char* proxy = "NONEPROXY") {
  char* response = nullptr;
  int length = -1;
  // The port travels in the host text, as the attachment exchange passes it.
  std::string host = "127.0.0.1:" + std::to_string(port);
  *ok = request.SendHttpRequest(FALSE, verb, proxy, host.c_str(), nullptr, "att/get.asp?id=1",
                                nullptr, 0, &response, &length);
  // The buffer is copied with its full length, so a failure text keeps its trailing zero byte and
  // the tests compare it with '\0' appended.
  std::string buffer = response != nullptr ? std::string(response, static_cast<std::size_t>(length)) : "";
  delete[] response;
  return buffer;
}

// The lowercase second Accept is dropped; the raw request shows Host and User-Agent first, then
// the added lines as "name:value" with no space.
TEST(MailHttpRequestTest, SendsHeaderLinesOncePerNameAndKeepsRawHeaders) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                              "Content-Disposition: attachment; filename=a.txt\r\n"
                              "Content-Length: 4\r\n\r\nbody"));
  CHttpRequest request;
  EXPECT_EQ(1, request.AddHeader("Accept", "*/*"));
  request.AddHeader("Proxy-Connection", "Keep-Alive");
  request.AddHeader("accept", "text/plain");
  request.AddHeader("X-Empty", "");
  // No request has run yet, so there are no raw headers to search.
  EXPECT_EQ("", request.GetResponseHeader("Content-Type"));
  BOOL ok = FALSE;
  EXPECT_EQ("body", Send(request, server.port(), &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ("GET /att/get.asp?id=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322)\r\n"
            "Accept:*/*\r\nProxy-Connection:Keep-Alive\r\nX-Empty:\r\n\r\n",
            server.Requests()[0].raw);

  EXPECT_EQ(" attachment; filename=a.txt", request.GetResponseHeader("Content-Disposition"));
  // "Content" is a prefix of Content-Type, the first such line, so its value is returned; lookup
  // is case-sensitive, so "content-type" finds nothing.
  EXPECT_EQ(" text/html", request.GetResponseHeader("Content"));
  EXPECT_EQ("", request.GetResponseHeader("HTTP"));
  EXPECT_EQ("", request.GetResponseHeader("content-type"));
  EXPECT_EQ(request.m_rawHeaders, request.GetResponseHeader(""));
  EXPECT_EQ(request.m_rawHeaders, request.GetResponseHeader(nullptr));
  EXPECT_EQ(0u, request.m_rawHeaders.find("HTTP/1.1 200"));
}

// The host text's port decides and the port argument is not read; a port that is no port is an
// invalid URL, not a request to some other port.
TEST(MailHttpRequestTest, HostTextCarriesThePortAndThePortArgumentIsNotRead) {
  plat::testing::TempMachine machine;
  RawHttpServer server(Answer(HttpResponse(200, "list")));
  std::string port = std::to_string(server.port());
  std::string host = "127.0.0.1:" + port;
  struct Case {
    std::string host;
    const char* port;
    std::string buffer;
  } cases[] = {
      {host, nullptr, "list"},
      {host, "1", "list"},
      {"127.0.0.1:0", port.c_str(), std::string("The URL is invalid") + '\0'},
      {"127.0.0.1:x1", nullptr, std::string("The URL is invalid") + '\0'},
  };
  for (const Case& c : cases) {
    CHttpRequest request;
    char* response = nullptr;
    int length = -1;
    request.SendHttpRequest(FALSE, 1, "NONEPROXY", c.host.c_str(), c.port, "/", nullptr, 0,
                            &response, &length);
    ASSERT_NE(nullptr, response) << c.host;
    EXPECT_EQ(c.buffer, std::string(response, static_cast<std::size_t>(length))) << c.host;
    delete[] response;
  }
  // Only the two cases with a valid host port reach the server; the invalid ones fail before any
  // connection is made.
  EXPECT_EQ(2u, server.Requests().size());
}

TEST(MailHttpRequestTest, FailuresKeepRawHeadersAndGiveTheirTexts) {
  // max_response_bytes of 1000 makes the 1001-byte body too large, so that case fails with the
  // memory text.
  plat::testing::TempMachine machine({}, "[inet]\nmax_response_bytes=1000\n");
  struct Case {
    const char* name;
    std::string reply;
    std::string buffer;
  } cases[] = {
      {"proxy refusal", HttpResponse(407, ""), std::string("SendRequest of CHttpFile failed.") + '\0'},
      {"server error", HttpResponse(500, "oops"), std::string("SendRequest of CHttpFile failed.") + '\0'},
      {"too big", HttpResponse(200, std::string(1001, 'x')), std::string("No enough memory.") + '\0'},
  };
  for (const Case& c : cases) {
    RawHttpServer server(Answer(c.reply));
    CHttpRequest request;
    // Headers set beforehand show that no failure replaces them.
    request.m_rawHeaders = "HTTP/1.1 200 X\r\nKept: 1\r\n";
    BOOL ok = TRUE;
    EXPECT_EQ(c.buffer, Send(request, server.port(), &ok)) << c.name;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ("HTTP/1.1 200 X\r\nKept: 1\r\n", request.m_rawHeaders) << c.name;
  }
  CHttpRequest fresh;
  BOOL ok = TRUE;
  // Port 1 on loopback has no server, so the platform's connection message comes back and no
  // headers are stored.
  std::string text = Send(fresh, 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string("A connection with the server could not be established") + '\0', text);
  EXPECT_EQ("", fresh.GetResponseHeader("Content-Type"));

  // An empty 200 body is still a success: an empty buffer, length 0, and the raw headers stored.
  RawHttpServer empty(Answer(HttpResponse(200, "")));
  CHttpRequest request;
  EXPECT_EQ("", Send(request, empty.port(), &ok));
  EXPECT_TRUE(ok);
  EXPECT_FALSE(request.m_rawHeaders.empty());
}

// The registry marks the SSL proxy client installed and routed through a firewall address with no
// port; the strict reading then leaves it aside and the browser's ProxyServer setting is used.
TEST(MailHttpRequestTest, ClientWithoutFirewallPortStaysOnInternetExplorersProxy) {
  plat::testing::TempMachine machine;
  RawHttpServer ie_proxy(Answer(HttpResponse(200, "through the client")));
  auto set = [](plat::HKEY root, const char* path, const char* name, plat::DWORD type,
                const void* data, plat::DWORD size) {
    plat::HKEY key = nullptr;
    ASSERT_EQ(0, plat::RegCreateKeyExA(root, path, 0, nullptr, 0, plat::KEY_ALL_ACCESS, nullptr,
                                       &key, nullptr));
    plat::RegSetValueExA(key, name, 0, type, static_cast<const plat::BYTE*>(data), size);
    plat::RegCloseKey(key);
  };
  std::string proxy = "127.0.0.1:" + std::to_string(ie_proxy.port());
  const char* ie = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  const char* comm = "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Comm";
  plat::DWORD one = 1;
  set(plat::HKEY_CURRENT_USER, ie, "ProxyEnable", plat::REG_DWORD, &one, 4);
  set(plat::HKEY_CURRENT_USER, ie, "ProxyServer", plat::REG_SZ, proxy.c_str(),
      static_cast<plat::DWORD>(proxy.size() + 1));
  set(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Settings",
      "Installed", plat::REG_DWORD, &one, 4);
  set(plat::HKEY_LOCAL_MACHINE, comm, "ByFireWall", plat::REG_DWORD, &one, 4);
  set(plat::HKEY_LOCAL_MACHINE, comm, "FirewallAddr", plat::REG_SZ, "127.0.0.1", 10);

  CHttpRequest request;
  BOOL ok = FALSE;
  // A null proxy starts discovery; port 9 is never contacted directly, since the proxy receives
  // the absolute URL in its request line.
  EXPECT_EQ("through the client", Send(request, 9, &ok, 1, nullptr));
  EXPECT_TRUE(ok);
  ASSERT_EQ(1u, ie_proxy.Requests().size());
  EXPECT_EQ("GET http://127.0.0.1:9/att/get.asp?id=1 HTTP/1.1", ie_proxy.Requests()[0].request_line);
}

}  // namespace
}  // namespace dorvik
