// The channel control's messaging, portal cookies and program launch with the real hub, the
// stand-in engine (which records each call) and stand-in office programs started through the
// machine's shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/inet/cookie_store.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/eventually.h"
#include "platform/text/gbk.h"
#include "tests/channel/channel_fixture.h"

namespace vexaclient {
namespace {

using namespace plat;  // NOLINT: test code written in the Windows idiom
using plat::testing::Eventually;
using testing::Var;

constexpr char kPortal[] = "portal.vexa.example";  // the machine's default portal host
constexpr char kSuffix[] = "Vx7mQ2rTn4K";          // the default messaging password suffix

std::string Text(const Var& value) {
  return value.vt() == VT_BSTR ? ReadGbk(*value) : "<vt " + std::to_string(value.vt()) + ">";
}
int Code(const Var& value) { return value.vt() == VT_I2 ? value->iVal : -9999; }

class ChunnelMessagingTest : public testing::ChannelFixture {
 protected:
  // Installs the hub, restores and logs in 王小明 through a new control.
  plat::ComPtr<plat::IDispatch> LoggedIn(bool with_engine = true) {
    // A helper with a return value cannot use ASSERT_* in gtest, so the login below is checked
    // with EXPECT_* and the control is returned either way.
    InstallHub(with_engine);
    RestoreWang();
    ScriptLogin();
    auto chunnel = NewChunnel();
    Var name = Var::FromGbk("王小明");
    Var message, code;
    EXPECT_EQ(Call(chunnel.get(), "Login", {&name, &message}, &code), S_OK);
    EXPECT_EQ(Code(code), 0) << GbkToUtf8(Text(message));
    return chunnel;
  }

  // The engine calls of one export.
  std::vector<std::vector<std::string>> EngineCallsOf(const std::string& name) {
    // Keeps only the records whose first field is the export name, skipping empty records.
    std::vector<std::vector<std::string>> found;
    for (const auto& call : EngineCalls()) {
      if (!call.empty() && call[0] == name) {
        found.push_back(call);
      }
    }
    return found;
  }

  void SetDefault(const std::string& key, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // Sets the key's default (unnamed) value. The byte count includes the terminating NUL.
    ASSERT_EQ(RegSetValueExA(handle, nullptr, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }

  // The stand-in office program linked under name and named in [shell].
  void InstallProgram(const std::string& name) {
    const std::string folder = m_temp.root() + "/programs";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(OFFICE_STAND_IN_FILE, folder + "/" + name);
    // The [shell] setting maps the program name to the link's path.
    ASSERT_TRUE(m_temp.machine().SetSetting("shell", name, folder + "/" + name).ok());
  }

  std::vector<std::string> StartedPrograms() {
    std::ifstream log(m_temp.root() + "/run/started_programs.log");
    std::vector<std::string> started;
    std::string line;
    while (std::getline(log, line)) {
      started.push_back(line);
    }
    return started;
  }
};

TEST_F(ChunnelMessagingTest, LoginImStartsTheEngineForTheLoggedInUser) {
  auto chunnel = LoggedIn();
  const std::string http = std::string("http://") + kPortal + "/";
  // Both cookies go on the http root of the default portal host.
  ASSERT_TRUE(InternetSetCookieA(http.c_str(), nullptr, "OA.USID=dXNlcg=="));
  ASSERT_TRUE(InternetSetCookieA(http.c_str(), nullptr, "OA.SNID=s-1"));
  // The server name is padded with spaces. The engine later receives it trimmed.
  Var server = Var::FromGbk("  im.portal.test  ");
  Var message, code;
  ASSERT_EQ(Call(chunnel.get(), "LoginIM", {&server, &message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);

  const auto parameters = EngineCallsOf("SetParameters");
  ASSERT_EQ(parameters.size(), 1u);
  // The engine gets the provider address without a scheme, port 443, the cookie names joined by
  // "*" and their values joined by "*" in the same order.
  EXPECT_EQ(parameters[0],
            (std::vector<std::string>{"SetParameters",
                                      std::string(kPortal) +
                                          "/VEXAService/Member/ComponentDataProvider.aspx",
                                      "443", "1", "OA.USID*OA.SNID", "dXNlcg==*s-1", "1"}));
  // The engine login happens after LoginIM returns, so the test polls for it.
  ASSERT_TRUE(Eventually([&] { return !EngineCallsOf("InitAndAutoLogin").empty(); }));
  const auto login = EngineCallsOf("InitAndAutoLogin")[0];
  ASSERT_EQ(login.size(), 5u);
  const std::string user = login[1];
  EXPECT_FALSE(user.empty());
  // The messaging password is the user name followed by kSuffix.
  EXPECT_EQ(login[2], user + kSuffix);
  EXPECT_EQ(login[3], "im.portal.test");
  // The nick name is the whole identifier: the user name, "/", the user part.
  EXPECT_EQ(login[4].substr(login[4].size() - user.size() - 1), "/" + user);
  EXPECT_NE(login[4].find("\\x"), std::string::npos);  // 王小明, escaped by the engine's log

  Var colleague = Var::FromGbk("li");
  // SendIMMsg takes its code as the third by-reference argument, not as a [retval].
  EXPECT_EQ(Call(chunnel.get(), "SendIMMsg", {&colleague, &message, &code}), S_OK);
  EXPECT_EQ(Code(code), 0);
  EXPECT_EQ(EngineCallsOf("SendMsg").size(), 1u);
}

// The portal host here names its port, which the engine gets apart from the address.
TEST_F(ChunnelMessagingTest, CookiesMissingOverHttpAreReadOverHttps) {
  // With ":8443" in the host, the address below carries no port and the port field reads 8443.
  ASSERT_TRUE(m_temp.machine().SetSetting("vexa", "server_host", std::string(kPortal) + ":8443").ok());
  auto chunnel = LoggedIn();
  const std::string http = std::string("http://") + kPortal + "/";
  const std::string https = std::string("https://") + kPortal + "/";
  ASSERT_TRUE(InternetSetCookieA(http.c_str(), nullptr, "OA.USID=u-1"));
  // SNID exists only on the https side as a Secure cookie. The expected values "u-1*s-2" show that
  // both schemes were read.
  ASSERT_TRUE(InternetSetCookieA(https.c_str(), nullptr, "OA.SNID=s-2; Secure"));
  Var server = Var::FromGbk("im.portal.test");
  Var message, code;
  ASSERT_EQ(Call(chunnel.get(), "LoginIM", {&server, &message}, &code), S_OK);
  const auto parameters = EngineCallsOf("SetParameters");
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0].at(1), std::string(kPortal) + "/VEXAService/Member/ComponentDataProvider.aspx");
  EXPECT_EQ(parameters[0].at(2), "8443");
  EXPECT_EQ(parameters[0].at(5), "u-1*s-2");
}

TEST_F(ChunnelMessagingTest, LoginImWithNobodyLoggedInStartsNothing) {
  // No user is restored or logged in, so LoginIM must fail before any engine call.
  InstallHub();
  auto chunnel = NewChunnel();
  Var server = Var::FromGbk("im.portal.test");
  Var message, code;
  EXPECT_EQ(Call(chunnel.get(), "LoginIM", {&server, &message}, &code), S_FALSE);
  EXPECT_EQ(Code(code), -1);
  EXPECT_FALSE(Text(message).empty());  // the identity service's reason
  EXPECT_TRUE(EngineCallsOf("SetParameters").empty());
  EXPECT_TRUE(EngineCallsOf("InitAndAutoLogin").empty());
}

TEST_F(ChunnelMessagingTest, LoginImWithoutTheEngineLibraryFails) {
  // The hub is installed without Olvar.dll.
  auto chunnel = LoggedIn(false);
  Var server = Var::FromGbk("im.portal.test");
  Var message, code;
  EXPECT_EQ(Call(chunnel.get(), "LoginIM", {&server, &message}, &code), S_FALSE);
  EXPECT_EQ(Code(code), -1);
  EXPECT_EQ(Text(message), "登录即时消息错误");
}

TEST_F(ChunnelMessagingTest, SendingBeforeTheEngineRunsIsRefused) {
  InstallHub();
  // No LoginIM has run, so the engine is not running and sending is refused.
  auto chunnel = NewChunnel();
  Var colleague = Var::FromGbk("li");
  Var message, code;
  EXPECT_EQ(Call(chunnel.get(), "SendIMMsg", {&colleague, &message, &code}), S_FALSE);
  EXPECT_EQ(Code(code), -1);
  EXPECT_EQ(Text(message), "无法发送，请检查即时消息是否在线，若不在线，请重新登录Ossen！");
}

TEST_F(ChunnelMessagingTest, InvokeFuncProbesAndStartsOfficePrograms) {
  InstallProgram("WINWORD.EXE");
  InstallProgram("CALC.EXE");
  // An unquoted registration, as office installers often write it.
  SetDefault(".doc", "Word.Document.8");
  SetDefault("Word.Document.8\\shell\\Open\\command", "C:\\PROGRA~1\\Office\\WINWORD.EXE /n /dde");
  SetDefault(".xls", "Other.Sheet");
  // .xls is registered to a quoted program that is not linked into [shell].
  SetDefault("Other.Sheet\\shell\\Open\\command", "\"C:\\Tools\\calcsheet.exe\" \"%1\"");
  // IDOK answers for the two boxes the calls below raise.
  Script({"MessageBox IDOK", "MessageBox IDOK"});
  auto chunnel = NewChunnel();
  const struct {
    int function;
    const char* parameter;
    const char* result;
  } calls[] = {{1001, "", "1"},       {1002, "WORD", "OK"}, {1002, "CALC", "OK"},
               {1002, "EXCEL", "OK"}, {1002, "word", "OK"}};
  for (const auto& call : calls) {
    Var function(static_cast<LONG>(call.function));
    Var parameter = Var::FromGbk(call.parameter);
    Var result, error, code;
    EXPECT_EQ(Call(chunnel.get(), "InvokeFunc", {&function, &parameter, &result, &error}, &code),
              S_OK);
    EXPECT_EQ(Text(result), call.result) << call.parameter;
    EXPECT_EQ(Code(code), 1);
    EXPECT_EQ(error.vt(), VT_EMPTY);
  }
  ASSERT_TRUE(Eventually([&] { return StartedPrograms().size() == 2u; }));
  std::vector<std::string> started = StartedPrograms();
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (std::vector<std::string>{"CALC.EXE", "WINWORD.EXE"}));
  // EXCEL is not installed, and the lowercase "word" is rejected as a parameter error, so program
  // names are matched case-sensitively.
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{"VEXAClient: 你尚未安装EXCEL，请安装后使用！",
                                                      "VEXAClient: Invoke paramater error!"}));
  EXPECT_TRUE(HubPids().empty());  // none of it needs the hub
}

TEST_F(ChunnelMessagingTest, InvokeFuncHandsOtherFunctionsToTheHub) {
  auto chunnel = NewChunnel();
  Var function(static_cast<LONG>(7));
  Var parameter = Var::FromGbk("x");
  Var result, error, code;
  // Without an installed hub, a function other than the built-in ones returns E_POINTER.
  EXPECT_EQ(Call(chunnel.get(), "InvokeFunc", {&function, &parameter, &result, &error}, &code),
            E_POINTER);
  InstallHub();
  Var message;
  ASSERT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  // Once initialised, the same call goes to the hub and returns S_OK with an empty result.
  EXPECT_EQ(Call(chunnel.get(), "InvokeFunc", {&function, &parameter, &result, &error}, &code),
            S_OK);
  EXPECT_EQ(Text(result), "");
}

// Page variables of any type: inputs are read from converted copies and never changed; an out
// holder of another type gets the converted value, then the result.
TEST_F(ChunnelMessagingTest, PageValuesOfOtherTypesAreConvertedNotRetyped) {
  auto chunnel = NewChunnel();
  Var server(static_cast<LONG>(42));
  Var name(3.5);
  Var value = Var::FromGbk("v");
  Var message(static_cast<LONG>(5));
  Var code;
  // The server is a number, the name a double and the message holder a VT_I4 variant.
  EXPECT_EQ(Call(chunnel.get(), "SetCookie", {&server, &name, &value, &message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
  EXPECT_EQ(server.vt(), VT_I4);
  EXPECT_EQ(server->lVal, 42);
  EXPECT_EQ(name.vt(), VT_R8);
  // The message holder received its converted value, "5", and kept it, because the call reported
  // code 0.
  EXPECT_EQ(Text(message), "5");
  DWORD size = 0;
  // A null buffer makes InternetGetCookieA report whether any cookie exists. It must find none for
  // portal.test.
  EXPECT_FALSE(InternetGetCookieA("http://portal.test/", nullptr, nullptr, &size));

  // The function number given as text "1001" is still handled as 1001.
  Var function = Var::FromGbk("1001");
  Var parameter(static_cast<LONG>(9));
  Var result(static_cast<LONG>(1));
  Var error;
  EXPECT_EQ(Call(chunnel.get(), "InvokeFunc", {&function, &parameter, &result, &error}, &code),
            S_OK);
  EXPECT_EQ(function.vt(), VT_BSTR);
  EXPECT_EQ(parameter.vt(), VT_I4);
  // The VT_I4 result holder is overwritten with the text "1".
  EXPECT_EQ(Text(result), "1");
}

}  // namespace
}  // namespace vexaclient
