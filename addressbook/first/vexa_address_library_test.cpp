// VEXAAddress.dll through the real COM path: copied onto a temporary machine, registered, created
// by ProgID, given a page's site and called through IDispatch against the directory test server
// over TLS, its picker answered by the machine's scripted front-end. The library carries its own
// copy of the platform layer, which opens the machine VEXA_MACHINE names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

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

// A path inside the temporary machine; Host maps it to the real file the library is copied to.
const char kLibrary[] = "C:\\WINDOWS\\system32\\VEXAAddress.dll";

class VexaAddressLibraryTest : public ::testing::Test {
 protected:
  // Shared by every test: the certificates, the directory server and the machine are built once.
  // VEXA_MACHINE must be set before the library is first loaded, since the library's platform
  // layer opens the machine that variable names.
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
  // Unloading unused libraries first lets the DLL go before the machine it was copied to is
  // deleted. The other objects are deleted in reverse order of creation.
  static void TearDownTestSuite() {
    CoFreeUnusedLibraries();
    delete s_machine;
    delete s_server;
    delete s_certificates;
  }

  // Each test registers afresh and creates the control through its ProgID, so the registry
  // script's ProgID and CLSID entries are exercised every time.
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
    // A page on the allowed site, so CheckAccess passes unless a test changes the URL.
    ASSERT_EQ(site->SetSiteUrl(u"https://127.0.0.1/mail/write.htm"), S_OK);
  }
  void TearDown() override {
    // The control is released before CoFreeUnusedLibraries so the DLL can unload; the result of
    // unregistering is not checked.
    m_control.Reset();
    CoFreeUnusedLibraries();
    RegisterServerLibrary(kLibrary, RegistrarAction::Unregister);
    CoUninitialize();
  }

  // The script is stored as UTF-8. Deleting run/frontend.pos keeps an earlier script's run from
  // carrying over into this one.
  void Script(const std::string& script) {
    std::ofstream(s_machine->root() + "/script.txt") << plat::GbkToUtf8(script);
    std::remove((s_machine->root() + "/run/frontend.pos").c_str());
  }

  // Calls method by IDispatch with args in parameter order, each by reference, so the lists are
  // updated in place; the HRESULT.
  HRESULT Call(const char16_t* method, std::vector<Variant*> args) {
    // The VARIANTs point into the callers' Variants and live until Invoke returns. For {&cookie,
    // &list}, refs[1] refers to cookie and refs[0] to list.
    std::vector<VARIANT> refs(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      VARIANT& ref = refs[args.size() - 1 - i];  // IDispatch takes them last first
      ref.vt = VT_VARIANT | VT_BYREF;
      ref.pvarVal = args[i]->get();
    }
    // Positional arguments only, with no named ones.
    DISPPARAMS params{refs.data(), nullptr, static_cast<UINT>(refs.size()), 0};
    LPOLESTR names[] = {const_cast<LPOLESTR>(method)};
    DISPID id = DISPID_UNKNOWN;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function. A failed
    // lookup leaves DISPID_UNKNOWN for Invoke.
    EXPECT_EQ(m_control->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    return m_control->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                             nullptr, nullptr, nullptr);
  }
  HRESULT GetCommUserList(const std::string& cookie, Variant* list) {
    Variant cookie_value = Variant::FromGbk(cookie);
    return Call(u"GetCommUserList", {&cookie_value, list});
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
  // users[2] of the generated organisation. The preset list holds one entry that is not in the
  // directory.
  const testing::DirectoryUser& user = s_server->organisation().users[2];
  Variant list = Variant::FromGbk("旧:u9");
  // OK after a search by user id: the list holds the one chosen user.
  Script("Dialog 207\nType 1001 " + user.id + "\nKey 1001 Enter\nClick 1\n");
  // Click 1 is IDOK. The preset entry comes back first, as "旧:u9::::::3", followed by the chosen
  // user's name and id.
  ASSERT_EQ(S_OK, GetCommUserList(s_server->CookieArgument(), &list));
  const std::string chosen = ReadGbk(*list.get());
  EXPECT_EQ(0u, chosen.find("旧:u9::::::3|" + user.name + ":" + user.id + ":")) << chosen;
  // The server accepted every request the pick made, which shows the cookie argument worked over
  // TLS.
  for (const auto& request : s_server->Requests()) {
    EXPECT_TRUE(request.accepted);
  }

  // Cancel: the page gets its own list back.
  Script("Dialog 207\nClick 2\n");
  // Click 2 is IDCANCEL, so the list must come back exactly as the OK left it.
  ASSERT_EQ(S_OK, GetCommUserList(s_server->CookieArgument(), &list));
  EXPECT_EQ(chosen, ReadGbk(*list.get()));

  // A page of another site: refused, no dialog, no request.
  ComPtr<IObjectWithSiteUrl> site;
  ASSERT_EQ(m_control->QueryInterface(IID_IObjectWithSiteUrl, site.ReceiveVoid()), S_OK);
  ASSERT_EQ(site->SetSiteUrl(u"https://evil.example/page.htm"), S_OK);
  // Cleared first, so the emptiness checked below belongs to the refused call alone.
  s_server->ClearRequests();
  EXPECT_EQ(E_ACCESSDENIED, GetCommUserList(s_server->CookieArgument(), &list));
  EXPECT_EQ(chosen, ReadGbk(*list.get()));
  EXPECT_TRUE(s_server->Requests().empty());
}

TEST_F(VexaAddressLibraryTest, MailPickerFillsThreeListsOnOkOnly) {
  const testing::DirectoryUser& user = s_server->organisation().users[2];
  Variant cookie = Variant::FromGbk(s_server->CookieArgument());
  Variant to = Variant::FromGbk("甲:a@qrn.example:g:3");
  Variant cc;  // no list at all: read as empty
  Variant bcc = Variant::FromGbk("乙:b@qrn.example:g:3");
  // Closed with Click 2, which cancels: to keeps its text and cc stays VT_EMPTY, because StoreList
  // never runs.
  Script("Dialog 212\nClick 202\nType 1001 " + user.id + "\nKey 1001 Enter\nClick 2\n");
  ASSERT_EQ(S_OK, Call(u"GetAddrNoteUserList", {&cookie, &to, &cc, &bcc}));
  EXPECT_EQ("甲:a@qrn.example:g:3", ReadGbk(*to.get()));
  EXPECT_EQ(VT_EMPTY, cc.get()->vt);

  // The same steps, this time closed with OK. The chosen user lands only in cc, as name, email,
  // unit name and 3, while to and bcc keep their text.
  Script("Dialog 212\nClick 202\nType 1001 " + user.id + "\nKey 1001 Enter\nClick 1\n");
  ASSERT_EQ(S_OK, Call(u"GetAddrNoteUserList", {&cookie, &to, &cc, &bcc}));
  EXPECT_EQ("甲:a@qrn.example:g:3", ReadGbk(*to.get()));
  EXPECT_EQ(user.name + ":" + user.email + ":" +
                s_server->organisation().Unit(user.unit_id)->name + ":3",
            ReadGbk(*cc.get()));
  EXPECT_EQ("乙:b@qrn.example:g:3", ReadGbk(*bcc.get()));
}

TEST_F(VexaAddressLibraryTest, DeptListSearchTypeIsExactlyD2ForTheBranchHeadUnit) {
  const testing::Organisation& org = s_server->organisation();
  std::string branch;
  // The first child of the root whose type is "G"; the test needs at least one such unit.
  for (const std::string& id : org.Unit(testing::Organisation::kRootId)->children) {
    if (org.Unit(id)->type == "G") {
      branch = id;
      break;
    }
  }
  ASSERT_FALSE(branch.empty());
  struct Case {
    const char* type;
    bool head_unit;
  } cases[] = {{"D2", true}, {"D", false}};
  for (const Case& c : cases) {
    Variant cookie = Variant::FromGbk(s_server->CookieArgument());
    Variant type = Variant::FromGbk(c.type);
    Variant relation = Variant::FromGbk("");
    // Only the first seven characters of the branch id, followed by "***". The limit "abc" reads
    // as 0, meaning no limit.
    Variant id = Variant::FromGbk(branch.substr(0, 7) + "***");
    Variant name = Variant::FromGbk("某分行");
    Variant limit = Variant::FromGbk("abc");
    Variant point = Variant::FromGbk("");
    Variant list = Variant::FromGbk("");
    // Both cases run the same script, so only the search type differs; the message box is answered
    // yes before OK.
    Script("Dialog 209\nDoubleClick 1097 某分行\nMessageBox IDYES\nClick 1\n");
    ASSERT_EQ(S_OK, Call(u"GetDeptList", {&cookie, &type, &relation, &id, &name, &limit, &point,
                                          &list}));
    const std::string chosen = ReadGbk(*list.get());
    // With "D2" the list must start with the "::某分行本部:" entry carrying the branch id; with "D" it
    // must not, though it is still non-empty.
    EXPECT_EQ(c.head_unit, chosen.rfind("::某分行本部:" + branch + ":", 0) == 0)
        << c.type << ": " << chosen;
    EXPECT_FALSE(chosen.empty()) << c.type;
  }
}

}  // namespace
}  // namespace addressbook
