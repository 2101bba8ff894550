// The mail-writing page end to end: Dorvik.dll installed and registered on a temporary machine,
// the page served by the web-mail server on 127.0.0.1, run by the page host; the person (the
// scripted front-end) chooses a file in the edit-attachments dialog, adds it and confirms, then
// saves an attachment the server names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mailbutton/file_helpers.h"
#include "mailbutton/testing/web_mail_server.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/machine/file_system.h"
#include "platform/testing/temp_machine.h"
#include "tools/pagehost/page_host.h"

namespace {

constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\Dorvik.dll";

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class MailAttachPageTest : public ::testing::Test {
 protected:
  MailAttachPageTest()
      : m_temp({}, "[frontend]\nscript=script.txt\n[vexa]\nallowed_sites=127.0.0.1\n") {
    (void)plat::CoInitialize(nullptr);
  }
  ~MailAttachPageTest() override {
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
  }

  void Place(const std::string& windows_path, const std::string& bytes) {
    ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host(windows_path),
                                          bytes.data(), bytes.size())
                    .ok());
  }

  plat::testing::TempMachine m_temp;
  dorvik::testing::WebMailServer m_server;
};

TEST_F(MailAttachPageTest, ThePageEditsTheAttachmentsAndSavesOne) {
  Place(kLibrary, ReadHostFile(DORVIK_LIBRARY_FILE));
  ASSERT_TRUE(plat::SUCCEEDED(
      plat::RegisterServerLibrary(kLibrary, plat::RegistrarAction::Register)));
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\up")).ok());
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\Mail")).ok());
  Place("C:\\up\\new.txt", "a new attachment");
  std::ofstream(m_temp.root() + "/script.txt")
      << "Dialog 201\n"
         "Click 202\n"
         "File C:\\up\\new.txt\n"
         "Click 203\n"
         "Click 1\n"
         // The wait window while the attachment is fetched, before the person is asked where to
         // save it.
         "Dialog 204\n"
         "File C:\\Mail\\old.doc\n"
         "MessageBox IDOK \xE6\x96\x87\xE4\xBB\xB6\xE6\x8B\x86\xE7\xA6\xBB\xE6\x88\x90\xE5\x8A\x9F"
         "\xEF\xBC\x81\n";
  m_server.Store("old.doc", "0123456789");
  m_server.AddPage("/mail_attach.html",
                   ReadHostFile(std::string(VEXA_PORTAL_PAGES) + "/mail_attach.html"));
  ASSERT_TRUE(m_server.Start());

  std::string report;
  pagehost::PageHost host({}, [&report](const std::string& line) { report += line + "\n"; });
  auto visits = host.Open(m_server.Url("mail_attach.html"));
  ASSERT_EQ(visits.size(), 1u) << report;
  EXPECT_EQ(visits[0].script_errors, 0) << report;
  const std::string& text = visits[0].text;
  EXPECT_NE(text.find("AttachFileName=old.doc,C:\\up\\new.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("AttachFileAlias=att1,att2"), std::string::npos) << text;
  EXPECT_NE(text.find("AttachFileIndex=1,2"), std::string::npos) << text;
  EXPECT_NE(text.find("Attachments=old.doc,new.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("Downloaded=att1"), std::string::npos) << text;
  ASSERT_EQ(m_server.Attachments().size(), 2u);
  EXPECT_EQ(m_server.Attachments()[1].bytes, "a new attachment");
  EXPECT_EQ(dorvik::ReadFileToString("C:\\Mail\\old.doc"), "0123456789");
  // The wait window was seen to open and to close again before the save-as dialog (after the
  // upload's file choice).
  auto transcript = m_temp.machine().front_end().Transcript();
  ASSERT_TRUE(transcript.ok());
  std::vector<std::string> story;
  for (const plat::FrontEndEvent& event : *transcript) {
    if (event.text == "204" || event.kind == "File") {
      story.push_back(event.kind + " " + event.answer);
    }
  }
  EXPECT_EQ(story, (std::vector<std::string>{"File C:\\up\\new.txt", "Dialog shown",
                                             "DialogEnd closed", "File C:\\Mail\\old.doc"}));
}

}  // namespace
