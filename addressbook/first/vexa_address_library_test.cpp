// VEXAAddress.dll through the real COM path: copied onto a temporary machine, registered, created
// by ProgID, given a page's site and called through IDispatch against the directory test server
// over TLS, its picker answered by the machine's scripted front-end. The library carries its own
// copy of the platform layer, which opens the machine VEXA_MACHINE names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "addressbook/testing/directory_server.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/inproc_server.h"
#include "platform/com/site.h"
#include "platform/com/variant.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"

namespace addressbook {
namespace {

using namespace plat;  // NOLINT: the Windows names

const char kLibrary[] = "C:\\WINDOWS\\system32\\VEXAAddress.dll";

class VexaAddressLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_certificates = new plat::testing::TestCertificates();
    s_server = new testing::DirectoryServer(
        testing::Organisation::Generate(testing::OrganisationShape{}), testing::DirectoryLogin{},
        s_certificates->server_cert(), s_certificates->server_key());
    ASSERT_TRUE(s_server->Start());
    s_machine = new plat::testing::TempMachine(
        {}, "[frontend]\nscript=script.txt\n[inet]\nca_bundle=" + s_certificates->ca_file() +
                "\n[vexa]\nallowed_sites=127.0.0.1\ndirectory_endpoint=" + s_server->Endpoint() +
                "\n");
    setenv("VEXA_MACHINE", s_machine->root().c_str(), 1);
    std::filesystem::copy_file(VEXAADDRESS_LIBRARY_FILE, s_machine->Host(kLibrary));
  }
  static void TearDownTestSuite() {
    CoFreeUnusedLibraries();
    delete s_machine;
    delete s_server;
    delete s_certificates;
  }

  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Register), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"VEXAAddress.VEXAAddressNote", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               m_control.ReceiveVoid()),
              S_OK);
    ComPtr<IObjectWithSiteUrl> site;
    ASSERT_EQ(m_control->QueryInterface(IID_IObjectWithSiteUrl, site.ReceiveVoid()), S_OK);
    ASSERT_EQ(site->SetSiteUrl(u"https://127.0.0.1/mail/write.htm"), S_OK);
  }
  void TearDown() override {
    m_control.Reset();
    CoFreeUnusedLibraries();
    RegisterServerLibrary(kLibrary, RegistrarAction::Unregister);
    CoUninitialize();
  }

  void Script(const std::string& script) {
    std::ofstream(s_machine->root() + "/script.txt") << plat::GbkToUtf8(script);
    std::remove((s_machine->root() + "/run/frontend.pos").c_str());
  }

  // GetCommUserList(cookie, list): the HRESULT; list is updated in place.
  HRESULT GetCommUserList(const std::string& cookie, Variant* list) {
    Variant cookie_value = Variant::FromGbk(cookie);
    VARIANT args[2];
    args[1].vt = VT_VARIANT | VT_BYREF;
    args[1].pvarVal = cookie_value.get();
    args[0].vt = VT_VARIANT | VT_BYREF;
    args[0].pvarVal = list->get();
    DISPPARAMS params{args, nullptr, 2, 0};
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"GetCommUserList")};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(m_control->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    return m_control->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                             nullptr, nullptr, nullptr);
  }

  static plat::testing::TestCertificates* s_certificates;
  static testing::DirectoryServer* s_server;
  static plat::testing::TempMachine* s_machine;
  ComPtr<IDispatch> m_control;
};

plat::testing::TestCertificates* VexaAddressLibraryTest::s_certificates = nullptr;
testing::DirectoryServer* VexaAddressLibraryTest::s_server = nullptr;
plat::testing::TempMachine* VexaAddressLibraryTest::s_machine = nullptr;

TEST_F(VexaAddressLibraryTest, OkReplacesTheListCancelAndOtherSitesLeaveIt) {
  const testing::DirectoryUser& user = s_server->organisation().users[2];
  Variant list = Variant::FromGbk("旧:u9");
  // OK after a search by user id: the list holds the one chosen user.
  Script("Dialog 207\nType 1001 " + user.id + "\nKey 1001 Enter\nClick 1\n");
  ASSERT_EQ(S_OK, GetCommUserList(s_server->CookieArgument(), &list));
  const std::string chosen = ReadGbk(*list.get());
  EXPECT_EQ(0u, chosen.find("旧:u9::::::3|" + user.name + ":" + user.id + ":")) << chosen;
  for (const auto& request : s_server->Requests()) {
    EXPECT_TRUE(request.accepted);
  }

  // Cancel: the page gets its own list back.
  Script("Dialog 207\nClick 2\n");
  ASSERT_EQ(S_OK, GetCommUserList(s_server->CookieArgument(), &list));
  EXPECT_EQ(chosen, ReadGbk(*list.get()));

  // A page of another site: refused, no dialog, no request.
  ComPtr<IObjectWithSiteUrl> site;
  ASSERT_EQ(m_control->QueryInterface(IID_IObjectWithSiteUrl, site.ReceiveVoid()), S_OK);
  ASSERT_EQ(site->SetSiteUrl(u"https://evil.example/page.htm"), S_OK);
  s_server->ClearRequests();
  EXPECT_EQ(E_ACCESSDENIED, GetCommUserList(s_server->CookieArgument(), &list));
  EXPECT_EQ(chosen, ReadGbk(*list.get()));
  EXPECT_TRUE(s_server->Requests().empty());
}

}  // namespace
}  // namespace addressbook
