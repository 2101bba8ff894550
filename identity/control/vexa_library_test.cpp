// VEXA.dll's registration and CertAdmin through the real COM path: the classes and categories
// written by the library's own export, the allowed-sites lock, the answers without the
// service's state, and login, token and signature through the scripted front-end.
#include <gtest/gtest.h>

#include "identity/commands/base64_text.h"
#include "identity/control/testing/control_test_fixture.h"
#include "identity/control/vexa_server_interface.h"
#include "interfaces/cert_admin_interface.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/site.h"

namespace vexa {
namespace testing {
namespace {

using namespace plat;  // NOLINT: the Windows names

// The scripting-safe and initialization-safe component category IDs, looked up under a class's
// Implemented Categories key.
const char kSafeForScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const char kSafeForInitializing[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
// The CLSIDs used in the library's registration scripts.
const std::string kCertAdminKey = "CLSID\\{A1B311EC-0F6B-48EC-816D-105088A17D9B}";
const std::string kServerKey = "CLSID\\{FCAA0013-6DC2-4A0F-843B-D895616EA90B}";

// An empty name reads the key's default value. A missing value fails the test and returns "".
std::string Read(const std::string& path, const std::string& name = "") {
  std::string value;
  EXPECT_TRUE(detail::ReadRegistryString(HKEY_CLASSES_ROOT, path, name, &value)) << path;
  return value;
}

using VexaLibraryTest = ControlFixture;

TEST_F(VexaLibraryTest, RegistersBothClassesAndOnlyTheControlAsSafe) {
  struct ProgIdCase {
    const char16_t* prog_id;
    CLSID clsid;
  };
  // Both the versioned and the version-independent ProgID must resolve to the same CLSID.
  for (const ProgIdCase& c : {ProgIdCase{u"VEXA.CertAdmin.1", CLSID_CertAdmin},
                              ProgIdCase{u"VEXA.CertAdmin", CLSID_CertAdmin},
                              ProgIdCase{u"VEXA.VEXAServer.1", CLSID_VEXAServer},
                              ProgIdCase{u"VEXA.VEXAServer", CLSID_VEXAServer}}) {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(c.prog_id, &clsid), S_OK);
    EXPECT_EQ(clsid, c.clsid);
  }
  EXPECT_EQ(Read(kCertAdminKey), "CertAdmin Class");
  EXPECT_EQ(Read(kServerKey), "VEXAServer Class");
  EXPECT_EQ(Read("VEXA.VEXAServer\\CurVer"), "VEXA.VEXAServer.1");
  // Both classes point at the copied library path with %MODULE% substituted, and share the
  // threading model and type library.
  for (const std::string& key : {kCertAdminKey, kServerKey}) {
    EXPECT_EQ(Read(key + "\\InprocServer32"), kLibrary);
    EXPECT_EQ(Read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Read(key + "\\TypeLib"), "{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}");
    EXPECT_TRUE(detail::RegistryKeyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
  }
  // The control-only entries exist for CertAdmin alone; VEXAServer has no Control key.
  EXPECT_TRUE(detail::RegistryKeyExists(HKEY_CLASSES_ROOT, kCertAdminKey + "\\Control"));
  EXPECT_EQ(Read(kCertAdminKey + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(Read(kCertAdminKey + "\\ToolboxBitmap32"), std::string(kLibrary) + ", 102");
  EXPECT_FALSE(detail::RegistryKeyExists(HKEY_CLASSES_ROOT, kServerKey + "\\Control"));
  for (const char* category : {kSafeForScripting, kSafeForInitializing}) {
    EXPECT_TRUE(detail::RegistryKeyExists(
        HKEY_CLASSES_ROOT, kCertAdminKey + "\\Implemented Categories\\" + category));
  }
  // VEXAServer has no Implemented Categories key at all, so neither scripting-safe category is
  // present.
  EXPECT_FALSE(
      detail::RegistryKeyExists(HKEY_CLASSES_ROOT, kServerKey + "\\Implemented Categories"));
  EXPECT_EQ(Read("Interface\\{C314F0A9-CAA9-4329-9F38-C382DA32B827}"), "ICertAdmin");
  EXPECT_EQ(Read("Interface\\{E24A205F-767C-48C5-8AAB-16379A51F33C}"), "IVEXAServer");
}

// Every method with its argument count (nRet included), for calls where only the refusal or
// the typing matters.
struct MethodShape {
  const char16_t* name;
  int arguments;
};
// Counts include nRet; Login's 3 are name, message and nRet. Logout and Test take 0 and have no
// nRet, so they go through Call.
const MethodShape kEveryMethod[] = {
    {u"VEXAInitialize", 2}, {u"VEXAUninitialize", 2}, {u"Login", 3},     {u"Logout", 0},
    {u"CreateLoginUserInfo", 5}, {u"Signature", 4}, {u"CertImport", 2},  {u"CertExport", 2},
    {u"ChangePasswd", 2},   {u"CertQuery", 2},        {u"Test", 0},      {u"GetUsersString", 2},
    {u"DeleteUser", 2},     {u"PrepairForEntry", 2},  {u"GetUserID", 3}};

TEST_F(VexaLibraryTest, PageFromAnUnlistedHostIsRefusedAndNothingRuns) {
  RestoreWangAndLi();
  ComPtr<IDispatch> control = Create(u"VEXA.CertAdmin");
  ComPtr<IObjectWithSiteUrl> site;
  ASSERT_EQ(control.As(IID_IObjectWithSiteUrl, &site), S_OK);
  ASSERT_EQ(site->SetSiteUrl(u"http://evil.example.com/steal.htm"), S_OK);
  // Every argument is a LONG 7, so any write by a method would change its type.
  for (const MethodShape& method : kEveryMethod) {
    std::vector<Arg> values;
    for (int i = 0; i < method.arguments; ++i) {
      values.emplace_back(Variant(LONG{7}));
    }
    std::vector<Arg*> args;
    for (Arg& value : values) {
      args.push_back(&value);
    }
    // CallRet takes and clears the last Arg, so only the first arguments-1 Args can be checked as
    // untouched below.
    EXPECT_EQ(method.arguments > 0 ? CallRet(control.get(), method.name, args)
                                   : Call(control.get(), method.name, args),
              E_ACCESSDENIED);
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
      EXPECT_EQ(values[i].value().vt(), VT_I4);  // untouched
    }
  }
  // The refused VEXAInitialize built nothing: the allowed page finds no state.
  ASSERT_EQ(site->SetSiteUrl(u"https://portal.vexa.example/entry.htm"), S_OK);
  // -91 here proves the refused VEXAInitialize built no state.
  Arg users;
  Arg code;
  ASSERT_EQ(CallRet(control.get(), u"GetUsersString", {&users, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -91);
  Arg message;
  // The same code Arg is reused; CallRet clears it before each call.
  ASSERT_EQ(CallRet(control.get(), u"VEXAInitialize", {&message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, 0) << message.text();
  ASSERT_EQ(CallRet(control.get(), u"GetUsersString", {&users, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, 0);
  // Names are joined with '|' in the order RestoreWangAndLi restored them.
  EXPECT_EQ(users.text(), "王小明|李雷");
}

TEST_F(VexaLibraryTest, AnswersWithoutTheServiceState) {
  struct Case {
    const char16_t* name;
    int texts;  // out texts before nRet; the message is the last of them
    int code;
    std::string message;  // a prefix of it
  };
  const Case cases[] = {
      {u"CreateLoginUserInfo", 4, -1, "用户尚未登录"},
      {u"Signature", 3, -1, "用户尚未登录"},
      {u"ChangePasswd", 1, -1, "用户尚未登录"},
      {u"CertQuery", 1, -1, "用户尚未登录"},
      {u"DeleteUser", 1, -1, "用户信息获取失败"},
      {u"GetUserID", 2, -1, "用户信息获取失败"},
      {u"GetUsersString", 1, -91, "g_GlobalVar为空#"},
      {u"VEXAUninitialize", 1, 1, "尚未初始化或已经UN初始化"},
  };
  ComPtr<IDispatch> control = Create(u"VEXA.CertAdmin.1");
  for (const Case& c : cases) {
    // texts out Args plus one for nRet, which CallRet takes from the end.
    std::vector<Arg> values(static_cast<std::size_t>(c.texts) + 1);
    values[0] = Arg::Text("kept");
    std::vector<Arg*> args;
    for (Arg& value : values) {
      args.push_back(&value);
    }
    ASSERT_EQ(CallRet(control.get(), c.name, args), S_OK);
    Arg& code = values.back();
    EXPECT_EQ(code.value().vt(), VT_I2);
    EXPECT_EQ(code.value()->iVal, c.code);
    // rfind at position 0 returns 0 only when the text begins with the expected prefix.
    EXPECT_EQ(values[values.size() - 2].text().rfind(c.message, 0), 0u)
        << values[values.size() - 2].text();
    // With a single text, values[0] is the message itself and is overwritten, so "kept" is checked
    // only when there are more.
    if (c.texts > 1) {
      EXPECT_EQ(values[0].text(), "kept");  // an unfilled text keeps the caller's value
    }
  }
  // Login reports the user count's -91 before any dialog; Logout does nothing.
  Arg name = Arg::Text("王小明");
  Arg message;
  Arg code;
  // Login is not in the table because its name argument is an input; it still fails before any
  // dialog opens.
  ASSERT_EQ(CallRet(control.get(), u"Login", {&name, &message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -91);
  EXPECT_EQ(message.text().rfind("g_GlobalVar为空#", 0), 0u);
  EXPECT_EQ(Call(control.get(), u"Logout", {}), S_OK);
}

// Logged in through the dialog, as a page would do it.
class CertAdminLoggedInTest : public ControlFixture {
 protected:
  void SetUp() override {
    // Restores run before the control is created, because Restore releases the test program's
    // service state only after importing.
    RestoreWangAndLi();
    m_control = Create(u"VEXA.CertAdmin");
    Arg message;
    Arg code;
    ASSERT_EQ(CallRet(m_control.get(), u"VEXAInitialize", {&message, &code}), S_OK);
    ASSERT_EQ(code.value()->iVal, 0) << message.text();
    // "Expect 201" checks that the dialog proposes the name passed to Login.
    Script({"Dialog 201", "Expect 201 李雷", "Type 202 Li567890", "Click 1"});
    Arg name = Arg::Text("李雷");
    ASSERT_EQ(CallRet(m_control.get(), u"Login", {&name, &message, &code}), S_OK);
    ASSERT_EQ(code.value()->iVal, 0) << message.text();
  }
  // The control is released before the fixture's destructor frees libraries and uninitialises COM.
  void TearDown() override { m_control.Reset(); }

  ComPtr<IDispatch> m_control;
};

TEST_F(CertAdminLoggedInTest, TokenVerifiesAgainstTheTrustedRootOnly) {
  Arg plain;
  Arg signature;
  Arg cert;
  Arg message;
  Arg code;
  ASSERT_EQ(CallRet(m_control.get(), u"CreateLoginUserInfo",
                 {&plain, &signature, &cert, &message, &code}),
            S_OK);
  ASSERT_EQ(code.value()->iVal, 0) << message.text();
  ComPtr<IDispatch> server = Create(u"VEXA.VEXAServer");
  ComPtr<IVEXAServer> typed;
  ASSERT_EQ(server.As(IID_IVEXAServer, &typed), S_OK);
  // Fresh BSTRs are made and freed on each call. result starts at 99 and the message at
  // "untouched", so the test can tell whether the server wrote them.
  auto verify = [&](const std::string& data, std::string* text) {
    BSTR in_plain = BstrFromGbk(data);
    BSTR in_signature = BstrFromGbk(signature.text());
    BSTR in_cert = BstrFromGbk(cert.text());
    BSTR out_message = BstrFromGbk("untouched");
    LONG result = 99;
    EXPECT_EQ(typed->VerifySignature(&in_plain, &in_signature, &in_cert, &result, &out_message),
              S_OK);
    *text = GbkFromBstr(out_message);
    for (BSTR owned : {in_plain, in_signature, in_cert, out_message}) {
      SysFreeString(owned);
    }
    return result;
  };
  std::string text;
  // kAnchor is configured but its file is not yet written, so verification fails.
  EXPECT_EQ(verify(plain.text(), &text), -1);  // no anchor configured yet
  TrustTestRoot();
  EXPECT_EQ(verify(plain.text(), &text), 0);
  EXPECT_EQ(text, "untouched");
  std::string changed = plain.text();
  // Swaps 'A' and 'B' at one position, which always changes the data while keeping its length.
  changed[5] = changed[5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(verify(changed, &text), -1);
  // A failed verification overwrites the message with empty text.
  EXPECT_EQ(text, "");
}

TEST_F(CertAdminLoggedInTest, NamesUsersSignsTextsAndRefusesTheTokenShape) {
  Arg user_id;
  Arg message;
  Arg code;
  ASSERT_EQ(CallRet(m_control.get(), u"GetUserID", {&user_id, &message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, 0);
  EXPECT_EQ(user_id.text(), "李雷/310102");

  // A reused script variable holding a number is converted, not retyped.
  Arg users(Variant(LONG{5}));
  ASSERT_EQ(CallRet(m_control.get(), u"GetUsersString", {&users, &code}), S_OK);
  EXPECT_EQ(users.text(), "王小明|李雷");

  // Text of this shape is refused with -111, and both the text and the signature keep their
  // values.
  Arg text = Arg::Text("****************~310101");
  Arg signature = Arg::Text("kept");
  ASSERT_EQ(CallRet(m_control.get(), u"Signature", {&text, &signature, &message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -111);
  EXPECT_EQ(text.text(), "****************~310101");
  EXPECT_EQ(signature.text(), "kept");

  Arg chinese = Arg::Text("付款一百元");
  ASSERT_EQ(CallRet(m_control.get(), u"Signature", {&chinese, &signature, &message, &code}), S_OK);
  ASSERT_EQ(code.value()->iVal, 0) << message.text();
  // The signed data is the text's GBK bytes and an 8-byte time stamp.
  const std::string signed_data = DecodeBase64Text(chinese.text());
  // The signed data is the text's byte length plus 8.
  EXPECT_EQ(signed_data.size(), std::string("付款一百元").size() + 8);
  EXPECT_EQ(signed_data.rfind("付款一百元", 0), 0u);
  EXPECT_FALSE(signature.text().empty());

  // After Logout, GetUserID and Signature fail with -1, and Signature leaves its text as given.
  EXPECT_EQ(Call(m_control.get(), u"Logout", {}), S_OK);
  ASSERT_EQ(CallRet(m_control.get(), u"GetUserID", {&user_id, &message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -1);
  EXPECT_EQ(message.text(), "用户信息获取失败");
  Arg again = Arg::Text("abc");
  ASSERT_EQ(CallRet(m_control.get(), u"Signature", {&again, &signature, &message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -1);
  EXPECT_EQ(message.text(), "用户尚未登录");
  EXPECT_EQ(again.text(), "abc");
}

TEST_F(VexaLibraryTest, CancelledLoginLeavesTheMessageAsTheCallerSetIt) {
  RestoreWangAndLi();
  ComPtr<IDispatch> control = Create(u"VEXA.CertAdmin");
  Arg message;
  Arg code;
  ASSERT_EQ(CallRet(control.get(), u"VEXAInitialize", {&message, &code}), S_OK);
  ASSERT_EQ(code.value()->iVal, 0);
  // A second VEXAInitialize on an initialised state is refused with code 1.
  ASSERT_EQ(CallRet(control.get(), u"VEXAInitialize", {&message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, 1);
  EXPECT_EQ(message.text(), "已经初始化，不能再次初始化");
  Script({"Dialog 201", "Type 202 Wang1234", "Click 2"});
  Arg name = Arg::Text("王小明");
  // The message slot holds a number. The cancelled Login converts it to the text "5" rather than
  // clearing it.
  Arg reused(Variant(LONG{5}));
  ASSERT_EQ(CallRet(control.get(), u"Login", {&name, &reused, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -99);
  EXPECT_EQ(reused.text(), "5");
  Arg user_id;
  // A cancelled login leaves nobody logged in, so GetUserID fails.
  ASSERT_EQ(CallRet(control.get(), u"GetUserID", {&user_id, &message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, -1);
}

// The state goes with the object whose VEXAInitialize built it, not with any control that
// happens to be released first (another page's control in the same browser process).
TEST_F(VexaLibraryTest, StateEndsWithTheObjectThatInitialisedIt) {
  ComPtr<IDispatch> owner = Create(u"VEXA.CertAdmin");
  Arg message;
  Arg code;
  ASSERT_EQ(CallRet(owner.get(), u"VEXAInitialize", {&message, &code}), S_OK);
  ASSERT_EQ(code.value()->iVal, 0);
  ComPtr<IDispatch> other = Create(u"VEXA.CertAdmin");
  // Releasing a control that never initialised must not end the owner's state.
  other.Reset();
  Arg users = Arg::Text("old");
  ASSERT_EQ(CallRet(owner.get(), u"GetUsersString", {&users, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, 0);  // still initialised; no users yet
  // "old" is replaced by empty text because no users were restored in this test.
  EXPECT_EQ(users.text(), "");
  // Releasing the owner ends the state, so the next object's VEXAInitialize returns 0 rather than
  // 1.
  owner.Reset();
  ComPtr<IDispatch> next = Create(u"VEXA.CertAdmin");
  ASSERT_EQ(CallRet(next.get(), u"VEXAInitialize", {&message, &code}), S_OK);
  EXPECT_EQ(code.value()->iVal, 0) << message.text();
}

}  // namespace
}  // namespace testing
}  // namespace vexa
