// The portal's mail-writing page in the page host: VEXAAddress.dll installed on a temporary
// machine, the portal and the directory page on 127.0.0.1 over HTTPS (the portal's TLS files for
// both), the page's control opening the user picker, which the machine's front-end script
// answers; the recipients the person chose come back to the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/testing/directory_server.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/text/gbk.h"
#include "tools/pagehost/page_host.h"
#include "tools/portal/portal_machine.h"
#include "tools/portal/portal_server.h"

namespace {

using addressbook::testing::DirectoryServer;
using addressbook::testing::Organisation;

const char kLibrary[] = "C:\\WINDOWS\\system32\\VEXAAddress.dll";

// The portal and the directory page over HTTPS, VEXAAddress.dll installed and registered on a
// temporary machine; Run opens a mail page with a front-end script and keeps what the person saw.
class MailPageTest : public ::testing::Test {
 protected:
  MailPageTest() : m_files(plat::testing::MakeTempFolder("mail-page-files")) {}
  ~MailPageTest() override {
    if (m_initialised) {
      plat::CoFreeUnusedLibraries();
      plat::CoUninitialize();
    }
    plat::testing::RemoveTree(m_files);
  }

  void SetUp() override {
    ASSERT_EQ(std::system(("sh " VEXA_SOURCE_DIR "/tools/portal/make_portal_cert.sh " + m_files +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    m_directory = std::make_unique<DirectoryServer>(
        Organisation::Generate(addressbook::testing::OrganisationShape{}),
        addressbook::testing::DirectoryLogin{}, m_files + "/portal.pem", m_files + "/portal.key");
    ASSERT_TRUE(m_directory->Start());
    std::ostringstream ini;
    ini << "[frontend]\nscript=script.txt\n[vexa]\nallowed_sites=127.0.0.1\n"
        << "directory_endpoint=" << m_directory->Endpoint() << "\n[inet]\nca_bundle=" << m_files
        << "/portal-ca.pem\n";
    m_machine = std::make_unique<plat::testing::TempMachine>(
        plat::MachineServices{}, ini.str());
    std::filesystem::copy_file(VEXAADDRESS_LIBRARY_FILE, m_machine->Host(kLibrary));
    ASSERT_EQ(plat::CoInitialize(nullptr), plat::S_OK);
    m_initialised = true;
    ASSERT_EQ(plat::RegisterServerLibrary(kLibrary, plat::RegistrarAction::Register), plat::S_OK);
    m_server = std::make_unique<portal::PortalServer>(portal::PortalFiles{
        VEXA_PORTAL_PAGES, m_files + "/portal.pem", m_files + "/portal.key", ""});
    ASSERT_TRUE(m_server->Start());
  }

  // What the person saw after the page ran with this script: each dialog as "Dialog <template>",
  // each message box by its text. A script error in the page fails the test.
  std::vector<std::string> Run(const std::string& page, const std::string& script) {
    std::ofstream(m_machine->root() + "/script.txt") << plat::GbkToUtf8(script);
    std::string report;
    {
      pagehost::PageHost host({}, [&report](const std::string& line) { report += line + "\n"; });
      auto visits = host.Open(m_server->Url(page));
      EXPECT_EQ(visits.size(), 1u) << report;
      EXPECT_TRUE(visits.empty() || visits[0].script_errors == 0) << report;
    }
    std::vector<std::string> boxes;
    auto transcript = m_machine->machine().front_end().Transcript();
    EXPECT_TRUE(transcript.ok());
    if (transcript.ok()) {
      for (const auto& event : *transcript) {
        if (event.kind == "MessageBox") {
          boxes.push_back(event.text);
        } else if (event.kind == "Dialog") {
          boxes.push_back("Dialog " + event.text);
        }
      }
    }
    for (const auto& request : m_directory->Requests()) {
      EXPECT_TRUE(request.accepted) << request.function;
    }
    return boxes;
  }

  std::string m_files;
  std::unique_ptr<DirectoryServer> m_directory;
  std::unique_ptr<plat::testing::TempMachine> m_machine;
  std::unique_ptr<portal::PortalServer> m_server;
  bool m_initialised = false;
};

TEST_F(MailPageTest, ThePagePicksRecipientsThroughTheUserPicker) {
  const addressbook::testing::DirectoryUser& user = m_directory->organisation().users[4];
  const auto boxes = Run("mail.html", "Dialog 207\nType 1001 " + user.id +
                                          "\nKey 1001 Enter\nClick 1\nMessageBox IDOK 收件人: " +
                                          user.name + "\n");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Dialog 207", "收件人: " + user.name}));
}

// Every picker of the control opens from the page; a Cancel leaves the page's list empty.
TEST_F(MailPageTest, EveryPickerOpensFromThePage) {
  const struct {
    const char* picker;
    const char* dialog;
  } cases[] = {{"mail", "212"}, {"dept", "209"}, {"deptuser", "207"}, {"group", "210"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picker);
    const auto boxes = Run(std::string("mail.html?picker=") + c.picker,
                           std::string("Dialog ") + c.dialog +
                               "\nClick 2\nMessageBox IDOK 没有选择收件人\n");
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2], std::string("Dialog ") + c.dialog);
    EXPECT_EQ(boxes.back(), "没有选择收件人");
  }
}

}  // namespace
