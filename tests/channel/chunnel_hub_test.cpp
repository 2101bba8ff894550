// The channel control with the real hub: the login road through Kestrin.exe, the lazy
// initialisation, the update states, the site lock and the hub's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "foundation/running_flag.h"
#include "platform/kernel/message_queue.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/eventually.h"
#include "platform/text/gbk.h"
#include "tests/channel/channel_fixture.h"

namespace vexaclient {
namespace {

using namespace plat;  // NOLINT: test code written in the Windows idiom
using plat::testing::Eventually;
using testing::Var;

// Renders a variant for assertions. A BSTR is read as GBK text, and any other type becomes a
// marker such as "<vt 3>", so a wrong type fails the comparison with a readable value.
std::string Text(const Var& value) {
  return value.vt() == VT_BSTR ? ReadGbk(*value) : "<vt " + std::to_string(value.vt()) + ">";
}
// The controls return their codes as VT_I2. Any other type yields -9999, a code no test expects,
// so a missing or retyped code fails every check made on it.
int Code(const Var& value) { return value.vt() == VT_I2 ? value->iVal : -9999; }

// This process's open sockets.
int OpenSockets() {
  // Lists /proc/self/fd and counts the descriptors whose link target starts with "socket:", which
  // covers the connections this process holds to hub objects.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor can close between listing and reading. The error_code overload then reports an
    // error, and the next line skips that entry instead of throwing.
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // rfind from position 0 is used as a prefix test.
    count += !error && target.rfind("socket:", 0) == 0 ? 1 : 0;
  }
  return count;
}

class ChunnelHubTest : public testing::ChannelFixture {};

// Walks the whole login road on one control: initialise, log in by name, read the login info and
// user list, then sign. Each code check prints the returned message in UTF-8 when the code is not
// 0.
TEST_F(ChunnelHubTest, LogsInAndSignsThroughTheHub) {
  InstallHub();
  RestoreWang();
  ScriptLogin();
  auto chunnel = NewChunnel();
  Var message, code;
  // message goes by reference and the [retval] lands in code. The same two variants are reused by
  // every later call.
  ASSERT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0) << GbkToUtf8(Text(message));
  Var name = Var::FromGbk("王小明");
  ASSERT_EQ(Call(chunnel.get(), "Login", {&name, &message}, &code), S_OK);
  ASSERT_EQ(Code(code), 0) << GbkToUtf8(Text(message));

  Var plain, signature, cert;
  ASSERT_EQ(Call(chunnel.get(), "CreateLoginUserInfo", {&plain, &signature, &cert, &message},
                 &code),
            S_OK);
  EXPECT_EQ(Code(code), 0);
  EXPECT_FALSE(Text(plain).empty());
  EXPECT_FALSE(Text(cert).empty());
  Var users;
  ASSERT_EQ(Call(chunnel.get(), "GetUsersString", {&users}, &code), S_OK);
  EXPECT_EQ(Text(users), "王小明");
  Var text = Var::FromGbk("付款 100 元");
  Var signed_text;
  // signature is both the input slot and the checked output here, so the assertion below reads
  // what Signature wrote into its second argument.
  ASSERT_EQ(Call(chunnel.get(), "Signature", {&text, &signature, &message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
  EXPECT_FALSE(Text(signature).empty());

  // A second control of the process reaches the same hub and the same login, and the update
  // check ran only once.
  auto second = NewChunnel();
  // A second control works over the same m_state. Its initialisation must not repeat the update
  // check, and a single hub pid shows that COM handed it the running server.
  ASSERT_EQ(Call(second.get(), "VEXAInitialize", {&message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
  ASSERT_EQ(Call(second.get(), "CreateLoginUserInfo", {&plain, &signature, &cert, &message},
                 &code),
            S_OK);
  EXPECT_EQ(Code(code), 0);
  EXPECT_EQ(m_update_checks, 1);
  EXPECT_EQ(HubPids().size(), 1u);
}

// Login is called with no VEXAInitialize first. The control initialises itself, which costs
// exactly one update check and sets m_state.initialized.
TEST_F(ChunnelHubTest, AMethodCalledFirstInitialisesLazily) {
  InstallHub();
  RestoreWang();
  ScriptLogin();
  auto chunnel = NewChunnel();
  Var name = Var::FromGbk("王小明");
  Var message, code;
  ASSERT_EQ(Call(chunnel.get(), "Login", {&name, &message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0) << GbkToUtf8(Text(message));
  EXPECT_EQ(m_update_checks, 1);
  EXPECT_TRUE(m_state.initialized);
}

TEST_F(ChunnelHubTest, LazyInitialisationKeepsTheThreadsQuitForItsLoop) {
  InstallHub();
  // Queues WM_QUIT with exit code 3 on this thread before lazy initialisation runs. Afterwards the
  // very same message must still be waiting, so any loop run by initialisation must leave it
  // queued.
  PostQuitMessage(3);
  auto chunnel = NewChunnel();
  Var users, code;
  ASSERT_EQ(Call(chunnel.get(), "GetUsersString", {&users}, &code), S_OK);
  MSG msg;
  // PM_REMOVE takes the message off the queue while checking it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

// Each hub object is a connection of this process; a new initialisation lets the old ones go
// instead of keeping them counted in the hub for the rest of the process.
TEST_F(ChunnelHubTest, ANewInitialisationHoldsOneVexaAndOneJabberMainDll) {
  InstallHub();
  auto chunnel = NewChunnel();
  Var message, code;
  ASSERT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  // The baseline is taken after the first initialisation. Three more must leave the socket count
  // unchanged, so each one releases the connections of the one before.
  const int after_first = OpenSockets();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
    EXPECT_EQ(Code(code), 0);
  }
  EXPECT_EQ(OpenSockets(), after_first);
}

TEST_F(ChunnelHubTest, TheHubCannotStart) {
  // Nothing installed: no hub class is registered.
  auto chunnel = NewChunnel();
  Var message, code;
  // With no registered hub class, initialisation reports S_FALSE, code -1 and the CreateInstance
  // message.
  EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_FALSE);
  EXPECT_EQ(Code(code), -1);
  EXPECT_EQ(Text(message), "CreateInstance g_pJabberMainDll Failed");
  Var users;
  // A later method tries to initialise and fails the same way, and m_state.initialized stays
  // false.
  EXPECT_EQ(Call(chunnel.get(), "GetUsersString", {&users}, &code), S_FALSE);
  EXPECT_EQ(Code(code), -1);
  EXPECT_FALSE(m_state.initialized);
}

TEST_F(ChunnelHubTest, UninitialiseEndsTheHubAndANewInitialisationStartsAnother) {
  InstallHub();
  auto chunnel = NewChunnel();
  Var message, code;
  ASSERT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  const std::vector<int> first = HubPids();
  ASSERT_EQ(first.size(), 1u);
  // Uninitialising ends the hub process. The process exits on its own schedule, so the next line
  // polls for it.
  EXPECT_EQ(Call(chunnel.get(), "VEXAUninitialize", {&message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
  ASSERT_TRUE(Eventually([&] { return HubPids().empty(); }));

  Var users;
  // After uninitialising, a method call fails instead of restarting the hub; only the explicit
  // VEXAInitialize below brings one back.
  EXPECT_TRUE(FAILED(Call(chunnel.get(), "GetUsersString", {&users}, &code)));
  ASSERT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
  EXPECT_EQ(Call(chunnel.get(), "GetUsersString", {&users}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
  // A changed pid list proves that a new process started, while the update check still ran only
  // once for the process.
  EXPECT_NE(HubPids(), first);
  EXPECT_EQ(m_update_checks, 1);
}

TEST_F(ChunnelHubTest, LogoutEndsTheIdentityStateButNotTheHub) {
  InstallHub();
  RestoreWang();
  ScriptLogin();
  auto chunnel = NewChunnel();
  Var name = Var::FromGbk("王小明");
  Var message, code;
  ASSERT_EQ(Call(chunnel.get(), "Login", {&name, &message}, &code), S_OK);
  ASSERT_EQ(Code(code), 0);
  // Logout takes no arguments and has no [retval].
  EXPECT_EQ(Call(chunnel.get(), "Logout", {}), S_OK);
  Var plain, signature, cert;
  ASSERT_EQ(Call(chunnel.get(), "CreateLoginUserInfo", {&plain, &signature, &cert, &message},
                 &code),
            S_OK);
  // Login info is refused after Logout, yet the same hub keeps running.
  EXPECT_NE(Code(code), 0);
  EXPECT_EQ(HubPids().size(), 1u);
}

TEST_F(ChunnelHubTest, ABrowserRestartIsAskedForOnce) {
  InstallHub();
  // The fixture's state lets the test choose the outcome of the update check.
  m_state.update_check = [] { return kUpdateRestartBrowser; };
  auto chunnel = NewChunnel();
  Var message, code;
  // The first initialisation reports -315 with S_FALSE. The second succeeds, so the restart is
  // asked for only once.
  EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_FALSE);
  EXPECT_EQ(Code(code), -315);
  EXPECT_EQ(Text(message), "Need restart IE");
  EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  EXPECT_EQ(Code(code), 0);
}

TEST_F(ChunnelHubTest, ADeclinedUpdateRefusesEveryInitialisation) {
  // No hub is installed: a declined update stops before any hub is needed, and both loop passes
  // repeat -316 and its message.
  m_state.update_check = [] { return kUpdateDeclined; };
  auto chunnel = NewChunnel();
  Var message, code;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_FALSE);
    EXPECT_EQ(Code(code), -316);
    EXPECT_EQ(Text(message), "有新程序需要更新,请手动下载更新,并重启浏览器!");
  }
  Var users;
  // Gated methods answer -1 without starting a hub.
  EXPECT_EQ(Call(chunnel.get(), "GetUsersString", {&users}, &code), S_FALSE);
  EXPECT_EQ(Code(code), -1);
  EXPECT_TRUE(HubPids().empty());
}

TEST_F(ChunnelHubTest, APendingRebootBlocksAllButTheUngatedMethods) {
  m_state.update_check = [] { return kUpdateRebootPending; };
  // Answers the reboot message box with IDOK.
  Script({"MessageBox IDOK"});
  auto chunnel = NewChunnel();
  Var message, code;
  EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_FALSE);
  // The code stays VT_EMPTY because the control returns before writing any [retval].
  EXPECT_EQ(code.vt(), VT_EMPTY);
  EXPECT_EQ(MessageBoxes(),
            std::vector<std::string>{"VEXAClient: 您已经更新了程序，但没有重新启动电脑，\r\n"
                                     "请您重新启动电脑后，再使用Ossen。"});
  // The gate: nothing touched, not even a page's variable of another type.
  Var name = Var::FromGbk("王小明");
  // A VT_I4 variant sits in Login's message slot. It stays VT_I4, so the gated call neither
  // converts nor writes its out argument.
  Var untouched(static_cast<LONG>(7));
  EXPECT_EQ(Call(chunnel.get(), "Login", {&name, &untouched}, &code), S_FALSE);
  EXPECT_EQ(untouched.vt(), VT_I4);
  EXPECT_EQ(Call(chunnel.get(), "Logout", {}), S_FALSE);
  Var function(static_cast<LONG>(1001));
  Var para, result, error;
  // InvokeFunc with 1001 runs past the gate and still answers "1".
  EXPECT_EQ(Call(chunnel.get(), "InvokeFunc", {&function, &para, &result, &error}, &code), S_OK);
  EXPECT_EQ(Text(result), "1");
  // The entry refresh is the identity library's, with the failure box as this library's
  // framework shows it: its name as title and an exclamation icon.
  HKEY settings = nullptr;
  // Creates or opens the Internet Settings key under HKEY_CURRENT_USER of the temporary machine.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings, nullptr),
            ERROR_SUCCESS);
  const BYTE never[4] = {0, 0, 0, 0};
  // SyncMode5 is written as a four-byte REG_DWORD before PrepairForEntry runs.
  ASSERT_EQ(RegSetValueExA(settings, "SyncMode5", 0, REG_DWORD, never, 4), ERROR_SUCCESS);
  RegCloseKey(settings);
  Var url = Var::FromGbk("javascript:alert(1)");
  // A second IDOK answer for the failure box.
  Script({"MessageBox IDOK"});
  // PrepairForEntry also runs past the gate. It returns S_OK with code -500.
  EXPECT_EQ(Call(chunnel.get(), "PrepairForEntry", {&url}, &code), S_OK);
  EXPECT_EQ(Code(code), -500);
  // back() is used because the reboot box from initialisation was shown first.
  EXPECT_EQ(MessageBoxes(BoxDetail::Style).back(),
            "VEXAClient: [VEXA]更新Internet Explorer信息失败！ (MB_OK|MB_ICONEXCLAMATION)");
}

TEST_F(ChunnelHubTest, AnUpdateRunningInAnotherProcessHoldsInitialisationBack) {
  HANDLE flag = nullptr;
  // Raises the named update flag, as a process running an update would.
  ASSERT_TRUE(vexa::SetNamedFlag(kUpdateFlagName, kUpdateFlagSizeBytes, true, &flag));
  auto chunnel = NewChunnel();
  Var message, code;
  // Initialisation is held back: S_FALSE, no code written and update_ran still false, so this
  // process did not run its own check.
  EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_FALSE);
  EXPECT_EQ(code.vt(), VT_EMPTY);
  EXPECT_FALSE(m_state.update_ran);
  (void)vexa::SetNamedFlag(kUpdateFlagName, kUpdateFlagSizeBytes, false, &flag);

  // Once the other update is over, this process runs its own check.
  InstallHub();
  // With the flag lowered and the hub installed, the same control initialises and runs its one
  // check.
  EXPECT_EQ(Call(chunnel.get(), "VEXAInitialize", {&message}, &code), S_OK);
  EXPECT_EQ(m_update_checks, 1);
}

// Every method of a page from a site that is not allowed: E_ACCESSDENIED, and nothing runs.
TEST_F(ChunnelHubTest, APageFromElsewhereReachesNothing) {
  InstallHub();
  auto chunnel = NewChunnel(u"https://evil.example/page.html");
  // Each method with its count of by-reference arguments, all passed as empty variants.
  const struct {
    const char* name;
    int arguments;
  } methods[] = {{"Xol_Test", 0},        {"VEXAInitialize", 1}, {"VEXAUninitialize", 1},
                 {"CertExport", 1},      {"CertImport", 1},     {"CertQuery", 1},
                 {"ChangePasswd", 1},    {"CreateLoginUserInfo", 4}, {"DeleteUser", 1},
                 {"GetUsersString", 1},  {"Login", 2},          {"Logout", 0},
                 {"PrepairForEntry", 1}, {"Signature", 3},      {"LoginIM", 2},
                 {"SetCookie", 4},       {"InvokeFunc", 4},     {"SendIMMsg", 3}};
  for (const auto& method : methods) {
    std::vector<Var> values(static_cast<std::size_t>(method.arguments));
    std::vector<Var*> args;
    for (Var& value : values) {
      args.push_back(&value);
    }
    Var code;
    // Logout and Xol_Test get no [retval] pointer. SendIMMsg gets none either, because its code
    // travels as its third argument.
    const bool has_result = std::string(method.name) != "Logout" &&
                            std::string(method.name) != "Xol_Test" &&
                            std::string(method.name) != "SendIMMsg";
    if (std::string(method.name) == "Xol_Test") {
      continue;  // its BSTR* parameter is checked below
    }
    EXPECT_EQ(Call(chunnel.get(), method.name, args, has_result ? &code : nullptr),
              E_ACCESSDENIED)
        << method.name;
  }
  // Calls DISPID 1 directly with a single VT_BYREF|VT_BSTR argument pointing at a null BSTR, which
  // is the shape of the call the loop skipped.
  BSTR nothing = nullptr;
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_BSTR;
  reference.pbstrVal = &nothing;
  // One positional argument and no named ones.
  DISPPARAMS params{&reference, nullptr, 1, 0};
  EXPECT_EQ(chunnel->Invoke(1, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr),
            E_ACCESSDENIED);
  // Nothing ran behind the refusal: no update check, no hub process and no message box.
  EXPECT_EQ(m_update_checks, 0);
  EXPECT_TRUE(HubPids().empty());
  EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
}  // namespace vexaclient
