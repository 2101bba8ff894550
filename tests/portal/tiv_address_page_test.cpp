// The second-generation address book on a portal page, end to end: TivAddress.dll installed and
// registered on a temporary machine, the page served over HTTPS from 127.0.0.1 and the directory
// test server on another port, named by the page; the page run by the page host, the person's
// choices made through the front-end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "addressbook/testing/directory_server.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"
#include "tools/pagehost/page_host.h"

namespace {

using addressbook::testing::DirectoryServer;
using addressbook::testing::DirectoryUnit;
using addressbook::testing::Organisation;
using plat::testing::CannedReply;
using plat::testing::HttpResponse;
using plat::testing::RecordedRequest;

constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\TivAddress.dll";

std::string PageText() {
  std::ifstream page(VEXA_SOURCE_DIR "/tools/portal/pages/tiv_address.html", std::ios::binary);
  std::stringstream text;
  text << page.rdbuf();
  return text.str();
}

addressbook::testing::OrganisationShape Shape() {
  addressbook::testing::OrganisationShape shape;
  shape.depth = 2;
  shape.breadth = 2;
  shape.users_per_unit = 2;
  return shape;
}

// A query value: the bytes the page's parameter() decodes back.
std::string Encoded(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '|' ? "%7C" : c == ':' ? "%3A" : c == '/' ? "%2F" : std::string(1, c);
  }
  return out;
}

class TivAddressPageTest : public ::testing::Test {
 protected:
  TivAddressPageTest()
      : m_directory(Organisation::Generate(Shape()), addressbook::testing::DirectoryLogin{},
                    m_certificates.server_cert(), m_certificates.server_key()),
        m_pages(
            [](const RecordedRequest& request) {
              return CannedReply{request.request_line.rfind("GET /tiv_address.html", 0) == 0
                                     ? HttpResponse(200, PageText(),
                                                    "Content-Type: text/html; charset=utf-8\r\n")
                                     : HttpResponse(404, "")};
            },
            m_certificates.server_cert(), m_certificates.server_key()),
        m_temp(Services(), "[inet]\nca_bundle=" + m_certificates.ca_file() +
                               "\n[vexa]\nallowed_sites=127.0.0.1:" +
                               std::to_string(m_pages.port()) + "\n") {
    EXPECT_TRUE(m_directory.Start());
    std::filesystem::copy_file(TIVADDRESS_LIBRARY_FILE, m_temp.Host(kLibrary));
    EXPECT_EQ(plat::CoInitialize(nullptr), plat::S_OK);
    EXPECT_EQ(plat::RegisterServerLibrary(kLibrary, plat::RegistrarAction::Register), plat::S_OK);
  }
  ~TivAddressPageTest() override {
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
  }

  plat::MachineServices Services() {
    plat::MachineServices services;
    services.front_end = &m_front_end;
    return services;
  }

  // The page from host (of the pages' server), naming the directory test server and session.
  pagehost::PageVisit Open(const std::string& host, const std::string& session,
                           const std::string& max = "") {
    pagehost::PageHost page_host({}, [this](const std::string& line) { m_report += line + "\n"; });
    std::vector<pagehost::PageVisit> visits =
        page_host.Open("https://" + host + ":" + std::to_string(m_pages.port()) +
                       "/tiv_address.html?directory=" + Encoded(m_directory.Url()) +
                       "&session=" + Encoded(session) + "&max=" + max);
    EXPECT_EQ(1u, visits.size()) << m_report;
    return visits.empty() ? pagehost::PageVisit() : visits[0];
  }

  const DirectoryUnit& FirstLeaf() const {
    const Organisation& org = m_directory.organisation();
    return *org.Unit(org.Unit(org.Unit(Organisation::kRootId)->children[0])->children[0]);
  }

  plat::testing::FakeFrontEnd m_front_end;
  plat::testing::TestCertificates m_certificates;
  DirectoryServer m_directory;
  plat::testing::RawHttpServer m_pages;
  plat::testing::TempMachine m_temp;
  std::string m_report;
};

TEST_F(TivAddressPageTest, PageChoosesUsersAndDepartmentsThroughTheDirectoryItNames) {
  const Organisation& org = m_directory.organisation();
  const DirectoryUnit& a = *org.Unit(org.Unit(Organisation::kRootId)->children[0]);
  const DirectoryUnit& leaf = FirstLeaf();
  const std::string leaf_path = "总行/" + a.name + "/" + leaf.name;
  const std::string user = org.users[leaf.users[0]].name;
  m_front_end.Script({"Expand 1097 总行/" + a.name, "Expand 1097 " + leaf_path,
                      "DoubleClick 1097 " + leaf_path + "/" + user, "Click 1",
                      "Expand 1097 总行/" + a.name, "DoubleClick 1097 " + leaf_path, "Click 1"});
  pagehost::PageVisit visit = Open("127.0.0.1", m_directory.CookieArgument(), "1");
  EXPECT_EQ(0, visit.script_errors) << m_report;
  EXPECT_NE(std::string::npos,
            visit.text.find(plat::GbkToUtf8("users: TEXT=" + user + ":USID=" +
                                            org.users[leaf.users[0]].id)))
      << visit.text;
  EXPECT_NE(std::string::npos,
            visit.text.find(plat::GbkToUtf8("departments: TEXT=" + leaf.name + ":NAME=" +
                                            leaf.name + ":ORGID=" + leaf.id)))
      << visit.text;
  EXPECT_NE(std::string::npos, visit.text.find("sum: 5")) << visit.text;
}

TEST_F(TivAddressPageTest, CancelGivesMinusOneAndAWrongSessionShowsTheNetworkError) {
  m_front_end.Script({"Pick 1097 总行/[网络出错无法连接服务器]", "Click 2", "Close"});
  pagehost::PageVisit visit = Open("127.0.0.1", "u000001*wrong");
  EXPECT_EQ(0, visit.script_errors) << m_report;
  EXPECT_NE(std::string::npos, visit.text.find("users: -1\ndepartments: -1\n")) << visit.text;
}

TEST_F(TivAddressPageTest, PageFromAnotherSiteIsRefusedBeforeAnyRequest) {
  // "localhost" names the same server, but is not an allowed site.
  pagehost::PageVisit visit = Open("localhost", m_directory.CookieArgument());
  EXPECT_GT(visit.script_errors, 0) << m_report;
  EXPECT_TRUE(m_directory.Requests().empty());
  EXPECT_TRUE(m_front_end.opened.empty());
}

}  // namespace
