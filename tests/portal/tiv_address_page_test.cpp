// The second-generation address book on a portal page, end to end: TivAddress.dll installed and
// registered on a temporary machine, the page and the directory page served over HTTPS from
// 127.0.0.1, the page run by the page host, the person's choices made through the front-end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "addressbook/second/testing/tiv_directory.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/test_certificates.h"
#include "tools/pagehost/page_host.h"

namespace {

using plat::testing::CannedReply;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\TivAddress.dll";
constexpr char kDirectoryPath[] = "/VEXAService/Member/ComponentDataProvider.aspx";

std::string PageText() {
  std::ifstream page(VEXA_SOURCE_DIR "/tools/portal/pages/tiv_address.html", std::ios::binary);
  std::stringstream text;
  text << page.rdbuf();
  return text.str();
}

class TivAddressPageTest : public ::testing::Test {
 protected:
  TivAddressPageTest()
      : m_organisation(tivaddress::testing::GeneratedOrganisation(3)),
        m_server([this](const RecordedRequest& request) { return Answer(request); },
                 m_certificates.server_cert(), m_certificates.server_key()),
        m_temp(Services(), "[inet]\nca_bundle=" + m_certificates.ca_file() +
                               "\n[vexa]\nallowed_sites=127.0.0.1:" +
                               std::to_string(m_server.port()) + "\n") {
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

  CannedReply Answer(const RecordedRequest& request) {
    std::string target = request.request_line.substr(4);
    target = target.substr(0, target.rfind(' '));
    if (target.rfind("/tiv_address.html", 0) == 0) {
      return {HttpResponse(200, PageText(), "Content-Type: text/html; charset=utf-8\r\n")};
    }
    if (target.rfind(kDirectoryPath, 0) == 0) {
      tivaddress::testing::TivAnswer answer = tivaddress::testing::AnswerTivRequest(
          m_organisation, tivaddress::testing::TivLogin(), target);
      return {HttpResponse(answer.status, answer.body, "Content-Type: text/xml\r\n")};
    }
    return {HttpResponse(404, "")};
  }

  pagehost::PageVisit Open(const std::string& host, const std::string& query) {
    pagehost::PageHost page_host({}, [this](const std::string& line) { m_report += line + "\n"; });
    std::vector<pagehost::PageVisit> visits = page_host.Open(
        "https://" + host + ":" + std::to_string(m_server.port()) + "/tiv_address.html?" + query);
    EXPECT_EQ(1u, visits.size()) << m_report;
    return visits.empty() ? pagehost::PageVisit() : visits[0];
  }

  int DirectoryRequests() {
    int count = 0;
    for (const RecordedRequest& request : m_server.Requests()) {
      count += request.request_line.find(kDirectoryPath) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  plat::testing::FakeFrontEnd m_front_end;
  plat::testing::TestCertificates m_certificates;
  tivaddress::testing::TivUnit m_organisation;
  RawHttpServer m_server;
  plat::testing::TempMachine m_temp;
  std::string m_report;
};

TEST_F(TivAddressPageTest, PageChoosesUsersAndDepartmentsThroughThePortalsDirectory) {
  m_front_end.Script({"Expand 1097 总行/办公室", "DoubleClick 1097 总行/办公室/张三", "Click 1",
                      "DoubleClick 1097 总行/办公室", "Click 1"});
  pagehost::PageVisit visit = Open("127.0.0.1", "session=U1*S1%7CV1&max=1");
  EXPECT_EQ(0, visit.script_errors) << m_report;
  EXPECT_NE(std::string::npos,
            visit.text.find(u8"users: USID=u001:TEXT=张三:EMAIL=zhangsan@qrn.example:PATH=总行/办公室\n"))
      << visit.text;
  EXPECT_NE(std::string::npos,
            visit.text.find(u8"departments: ORGID=D-office:NAME=办公室:TEXT=办公室:PATH=总行/办公室:LEAF=Y\n"))
      << visit.text;
  EXPECT_NE(std::string::npos, visit.text.find("sum: 5")) << visit.text;
}

TEST_F(TivAddressPageTest, CancelGivesMinusOneAndAWrongSessionShowsTheNetworkError) {
  m_front_end.Script({"Pick 1097 总行/[网络出错无法连接服务器]", "Click 2", "Close"});
  pagehost::PageVisit visit = Open("127.0.0.1", "session=U1*S1%7Cwrong");
  EXPECT_EQ(0, visit.script_errors) << m_report;
  EXPECT_NE(std::string::npos, visit.text.find("users: -1\ndepartments: -1\n")) << visit.text;
}

TEST_F(TivAddressPageTest, PageFromAnotherSiteIsRefusedBeforeAnyRequest) {
  // "localhost" names the same server, but is not an allowed site.
  pagehost::PageVisit visit = Open("localhost", "session=U1*S1%7CV1");
  EXPECT_GT(visit.script_errors, 0) << m_report;
  EXPECT_EQ(0, DirectoryRequests());
  EXPECT_TRUE(m_front_end.opened.empty());
}

}  // namespace
