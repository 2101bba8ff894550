// Dorvik.dll through the real COM path: copied onto a temporary machine, registered with its own
// export, created by CLSID with a page's site and called through its interface: the texts, the
// queues, the site lock, and Show and Download against the web-mail server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mailbutton/file_helpers.h"
#include "mailbutton/mail_button_interface.h"
#include "mailbutton/testing/web_mail_server.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/inproc_server.h"
#include "platform/com/site.h"
#include "platform/machine/file_system.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/dialog_test_support.h"

namespace dorvik {
namespace {

using plat::testing::ParseAction;

// The built library is copied to this path on the temporary machine; registration and COM both
// load it from there.
constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\Dorvik.dll";

class DorvikLibraryTest : public plat::testing::FakeFrontEndTest {
 protected:
  // Order matters: registration runs the library's own export, so the file must be in place first,
  // and the server must be running before any test downloads.
  DorvikLibraryTest() {
    // The file is read whole in binary mode so the copy matches the built library byte for byte.
    std::ifstream in(DORVIK_LIBRARY_FILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    EXPECT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host(kLibrary),
                                          data.data(), data.size())
                    .ok());
    (void)plat::CoInitialize(nullptr);
    EXPECT_TRUE(plat::SUCCEEDED(
        plat::RegisterServerLibrary(kLibrary, plat::RegistrarAction::Register)));
    EXPECT_TRUE(m_server.Start());
  }
  ~DorvikLibraryTest() override {
    // The interface is released before CoFreeUnusedLibraries so no live object keeps the library
    // loaded, and CoUninitialize comes last.
    m_button = plat::ComPtr<IMButton>();
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
  }

  // A new MButton whose page is at site.
  plat::HRESULT Create(const char16_t* site) {
    // m_raw receives the interface and Attach hands its reference to m_button, which releases it
    // at teardown; tests call through the raw pointer.
    plat::HRESULT hr = plat::CoCreateInstance(CLSID_MButton, nullptr, plat::CLSCTX_INPROC_SERVER,
                                              IID_IMButton, reinterpret_cast<void**>(&m_raw));
    if (plat::FAILED(hr)) {
      return hr;
    }
    m_button = plat::ComPtr<IMButton>::Attach(m_raw);
    plat::ComPtr<plat::IObjectWithSiteUrl> with_site;
    hr = m_raw->QueryInterface(plat::IID_IObjectWithSiteUrl,
                               reinterpret_cast<void**>(with_site.Receive()));
    // Returns the first failure; S_OK means the object exists and already knows its page URL,
    // which every guarded call needs.
    return plat::FAILED(hr) ? hr : with_site->SetSiteUrl(site);
  }
  // Takes a member pointer to any text getter. It fails the test unless the getter returns S_OK,
  // then converts the BSTR to GBK and frees it.
  std::string Get(plat::HRESULT (IMButton::*getter)(plat::BSTR*)) {
    plat::BSTR text = nullptr;
    EXPECT_EQ((m_raw->*getter)(&text), plat::S_OK);
    std::string gbk = plat::GbkFromBstr(text);
    plat::SysFreeString(text);
    return gbk;
  }
  // The Bstr owns the converted text and frees it after the call.
  void Put(plat::HRESULT (IMButton::*putter)(plat::BSTR), const std::string& gbk) {
    plat::Bstr text = plat::Bstr::FromGbk(gbk);
    EXPECT_EQ((m_raw->*putter)(text.get()), plat::S_OK);
  }

  testing::WebMailServer m_server;
  IMButton* m_raw = nullptr;
  plat::ComPtr<IMButton> m_button;
};

// Both ProgIDs must resolve; only the version-independent one is compared with CLSID_MButton.
TEST_F(DorvikLibraryTest, RegistersAsASafeControlWithItsProgIds) {
  plat::CLSID clsid;
  ASSERT_EQ(plat::CLSIDFromProgID(u"Dorvik.MButton", &clsid), plat::S_OK);
  EXPECT_TRUE(clsid == CLSID_MButton);
  ASSERT_EQ(plat::CLSIDFromProgID(u"Dorvik.MButton.1", &clsid), plat::S_OK);
}

TEST_F(DorvikLibraryTest, TextsAndQueuesThroughTheInterface) {
  // A portal page, so the site lock lets every call through.
  ASSERT_EQ(Create(u"https://portal.vexa.example/mail/write.html"), plat::S_OK);
  EXPECT_EQ(Get(&IMButton::get_serverURL), "");
  Put(&IMButton::put_serverURL, m_server.Url("attach"));
  EXPECT_EQ(Get(&IMButton::get_serverURL), m_server.Url("attach"));
  // A null BSTR is passed directly rather than through Put, to check the conversion of null.
  EXPECT_EQ(m_raw->put_Attachments(nullptr), plat::S_OK) << "a null text stores the empty text";
  EXPECT_EQ(Get(&IMButton::get_Attachments), "");
  EXPECT_EQ(m_raw->TryMe(), plat::S_OK);

  // The test expects Url("download/att1") to serve this body, saved under the GBK name from the
  // save dialog.
  m_server.Store("C:\\up\\\xB1\xA8\xB8\xE6.doc", "report body");
  m_server.AddDownload("/plain.txt", std::string("plain"), {});
  plat::Bstr first = plat::Bstr::FromGbk(m_server.Url("plain.txt"));
  plat::Bstr second = plat::Bstr::FromGbk(m_server.Url("download/att1"));
  // One URL is queued on each list.
  ASSERT_EQ(m_raw->SetDownloadURL(first.get()), plat::S_OK);
  ASSERT_EQ(m_raw->SetDownloadURL2(second.get()), plat::S_OK);
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\Mail")).ok());
  // The front end answers dialogs in order: the first Download saves the att1 body and the second
  // the plain one, as the reads below check; both message boxes are answered OK.
  m_front_end.files = {"C:\\Mail\\\xB1\xA8\xB8\xE6.doc", "C:\\Mail\\plain.txt"};
  m_front_end.box_answers = {plat::IDOK, plat::IDOK};
  ASSERT_EQ(m_raw->Download(), plat::S_OK);
  ASSERT_EQ(m_raw->Download(), plat::S_OK);
  EXPECT_EQ(ReadFileToString("C:\\Mail\\\xB1\xA8\xB8\xE6.doc"), "report body");
  EXPECT_EQ(ReadFileToString("C:\\Mail\\plain.txt"), "plain");
  ASSERT_EQ(m_front_end.file_requests.size(), 2u);
  // The second save dialog opens in the folder the first save chose.
  EXPECT_EQ(m_front_end.file_requests[1].initial_folder, "C:\\Mail\\") << "remembered";
}

TEST_F(DorvikLibraryTest, ShowUploadsAndTheListsComeBack) {
  ASSERT_EQ(Create(u"https://portal.vexa.example/mail/write.html"), plat::S_OK);
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\up")).ok());
  std::string data = "hello";
  ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host("C:\\up\\h.txt"),
                                        data.data(), data.size())
                  .ok());
  Put(&IMButton::put_serverURL, m_server.Url("attach"));
  m_front_end.files = {"C:\\up\\h.txt"};
  for (const char* line : {"Click 202", "Click 203", "Click 1"}) {
    m_front_end.actions.push_back(ParseAction(line));
  }
  ASSERT_EQ(m_raw->Show(), plat::S_OK);
  EXPECT_EQ(Get(&IMButton::get_AttachFileName), "C:\\up\\h.txt");
  EXPECT_EQ(Get(&IMButton::get_AttachFileAlias), "att1");
  // The size comes back as text: five, the byte count of "hello".
  EXPECT_EQ(Get(&IMButton::get_AttachFileSize), "5");
  EXPECT_EQ(Get(&IMButton::get_Attachments), "h.txt");
}

TEST_F(DorvikLibraryTest, PagesFromOtherSitesAreRefused) {
  // Creating the object and setting its site still succeed; only the guarded calls are refused.
  ASSERT_EQ(Create(u"https://evil.example/page.html"), plat::S_OK);
  plat::BSTR text = nullptr;
  EXPECT_EQ(m_raw->get_serverURL(&text), plat::E_ACCESSDENIED);
  EXPECT_EQ(m_raw->Show(), plat::E_ACCESSDENIED);
  EXPECT_EQ(m_raw->Download(), plat::E_ACCESSDENIED);
  // No window was opened, so the refusal happens before any UI.
  EXPECT_TRUE(m_front_end.opened.empty());
}

}  // namespace
}  // namespace dorvik
