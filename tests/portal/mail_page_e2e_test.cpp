// The portal's mail-writing page in the page host: VEXAAddress.dll installed on a temporary
// machine, the portal and the directory page on 127.0.0.1 over HTTPS (the portal's TLS files for
// both), the page's control opening the user picker, which the machine's front-end script
// answers; the recipients the person chose come back to the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

TEST(MailPageTest, ThePagePicksRecipientsThroughTheUserPicker) {
  const std::string files = plat::testing::MakeTempFolder("mail-page-files");
  ASSERT_EQ(std::system(("sh " VEXA_SOURCE_DIR "/tools/portal/make_portal_cert.sh " + files +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  DirectoryServer directory(Organisation::Generate(addressbook::testing::OrganisationShape{}),
                            addressbook::testing::DirectoryLogin{}, files + "/portal.pem",
                            files + "/portal.key");
  ASSERT_TRUE(directory.Start());
  std::ostringstream ini;
  ini << "[frontend]\nscript=script.txt\n[vexa]\nallowed_sites=127.0.0.1\n"
      << "directory_endpoint=" << directory.Endpoint() << "\n[inet]\nca_bundle=" << files
      << "/portal-ca.pem\n";
  plat::testing::TempMachine machine({}, ini.str());
  const addressbook::testing::DirectoryUser& user = directory.organisation().users[4];
  std::ofstream(machine.root() + "/script.txt")
      << plat::GbkToUtf8("Dialog 207\nType 1001 " + user.id + "\nKey 1001 Enter\nClick 1\n"
                         "MessageBox IDOK 收件人: " + user.name + "\n");
  std::filesystem::copy_file(VEXAADDRESS_LIBRARY_FILE, machine.Host(kLibrary));
  ASSERT_EQ(plat::CoInitialize(nullptr), plat::S_OK);
  ASSERT_EQ(plat::RegisterServerLibrary(kLibrary, plat::RegistrarAction::Register), plat::S_OK);

  portal::PortalServer server({VEXA_PORTAL_PAGES, files + "/portal.pem", files + "/portal.key"});
  ASSERT_TRUE(server.Start());
  std::string report;
  {
    pagehost::PageHost host({}, [&report](const std::string& line) { report += line + "\n"; });
    auto visits = host.Open(server.Url("mail.html"));
    ASSERT_EQ(visits.size(), 1u) << report;
    EXPECT_EQ(visits[0].script_errors, 0) << report;
  }
  // The box the page showed, with the recipient the person chose.
  auto transcript = machine.machine().front_end().Transcript();
  ASSERT_TRUE(transcript.ok());
  bool shown = false;
  for (const auto& event : *transcript) {
    if (event.kind == "MessageBox") {
      EXPECT_EQ("收件人: " + user.name, event.text);
      EXPECT_EQ("IDOK", event.answer);
      shown = true;
    }
  }
  EXPECT_TRUE(shown) << report;
  for (const auto& request : directory.Requests()) {
    EXPECT_TRUE(request.accepted) << request.function;
  }
  plat::CoFreeUnusedLibraries();
  plat::CoUninitialize();
  plat::testing::RemoveTree(files);
}

}  // namespace
