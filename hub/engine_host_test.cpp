// The engine host against the stand-in engine library, installed on a temporary machine as the
// real one would be: what reaches the engine's exports, on which thread, and that starts,
// log-ins and ends never run two engines or call into an unloaded one. The engine thread runs
// for real; the tests wait (with a real bound) for what it records.
#include "hub/engine_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/eventually.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace kestrin {
namespace {

using plat::testing::Eventually;

struct Call {
  std::string thread;
  std::vector<std::string> fields;  // export, then arguments
};

EngineLogin LoginOf(const char* user) {
  EngineLogin login;
  login.user_name = EngineText::FromGbk(user);
  login.password = EngineText::FromGbk("pw");
  login.server = EngineText::FromGbk("im.example");
  login.nick_name = EngineText();  // a null BSTR
  return login;
}

class EngineHostTest : public ::testing::Test {
 protected:
  EngineHostTest() : m_machine(plat::MachineServices{nullptr, &m_clock}), m_host(m_clock, 1000) {}
  ~EngineHostTest() override {
    m_host.ExitInstance();
    EXPECT_TRUE(AwaitEngineEnd());
  }

  // The fake clock stands still, so the end of the engine is awaited in real time.
  bool AwaitEngineEnd() {
    return Eventually([&] { return m_host.WaitForEngineEnd(m_clock.MonotonicMicros()); });
  }

  // Installs the engine under the installer's spelling; the loader's name differs in case.
  void Install() {
    std::filesystem::copy_file(OLVAR_STAND_IN_FILE,
                               m_machine.Host("C:\\WINDOWS\\system32\\Olvar.dll"));
  }
  void WriteMachineFile(const std::string& windows_path, const std::string& text) {
    std::filesystem::create_directories(m_machine.Host("C:\\olvar"));
    std::ofstream(m_machine.Host(windows_path)) << text;
  }
  std::vector<Call> Calls() {
    std::ifstream log(m_machine.Host("C:\\olvar\\calls.log"));
    std::vector<Call> calls;
    std::string line;
    while (std::getline(log, line)) {
      std::istringstream fields(line);
      std::string pid;
      Call call;
      std::getline(fields, pid, '\t');
      std::getline(fields, call.thread, '\t');
      std::string field;
      while (std::getline(fields, field, '\t')) {
        call.fields.push_back(field);
      }
      calls.push_back(call);
    }
    return calls;
  }
  std::vector<std::string> Exports() {
    std::vector<std::string> names;
    for (const Call& call : Calls()) {
      names.push_back(call.fields.at(0));
    }
    return names;
  }
  bool Recorded(const std::string& what) {
    for (const std::string& name : Exports()) {
      if (name == what) {
        return true;
      }
    }
    return false;
  }
  void AwaitRecorded(const std::string& what) {
    ASSERT_TRUE(Eventually([&] { return Recorded(what); })) << what;
  }

  plat::testing::FakeClock m_clock;
  plat::testing::TempMachine m_machine;
  EngineHost m_host;
};

TEST_F(EngineHostTest, WithoutTheLibraryNothingRunsAndTheCallsSayFalse) {
  EXPECT_FALSE(m_host.Load());
  EXPECT_EQ(m_host.SetParameters(EngineText::FromGbk("u"), {}, {}, {}, {}), plat::S_FALSE);
  EXPECT_EQ(m_host.SetUserInfo(LoginOf("li")), plat::S_FALSE);
  m_host.InitAndAutoLogin(LoginOf("li"));
  EXPECT_FALSE(m_host.running());
  EXPECT_EQ(m_host.SendMsg(EngineText::FromGbk("wang")), plat::S_FALSE);
  m_host.Logout();
  m_host.ExitInstance();
}

TEST_F(EngineHostTest, ParametersReachTheEngineSplitAndConverted) {
  Install();
  EXPECT_EQ(m_host.SetParameters(EngineText::FromGbk("http://oa/\x81\x7C.aspx|Svc"),
                                 EngineText::FromGbk("443"), EngineText::FromGbk("1"),
                                 EngineText::FromGbk("OA.USID*OA.SNID"), EngineText()),
            plat::S_OK);
  const std::vector<Call> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].fields, (std::vector<std::string>{"SetParameters", "http://oa/\\x81|.aspx",
                                                       "443", "1", "OA.USID*OA.SNID", "(null)",
                                                       "Svc"}));
  // Loaded, not running: nothing can be sent yet.
  EXPECT_FALSE(m_host.running());
  EXPECT_EQ(m_host.SendMsg(EngineText::FromGbk("wang")), plat::S_FALSE);
}

TEST_F(EngineHostTest, TheEngineRunsOnItsOwnThreadUntilAskedToExit) {
  Install();
  m_host.InitAndAutoLogin(LoginOf("li"));
  EXPECT_TRUE(m_host.running());
  AwaitRecorded("InitAndAutoLogin");
  EXPECT_EQ(m_host.SendMsg(EngineText::FromGbk("wang")), plat::S_OK);
  m_host.ExitInstance();
  ASSERT_TRUE(AwaitEngineEnd());
  EXPECT_EQ(m_host.SendMsg(EngineText::FromGbk("wang")), plat::S_FALSE);

  const std::vector<Call> calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].fields,
            (std::vector<std::string>{"InitAndAutoLogin", "li", "pw", "im.example", "(null)"}));
  EXPECT_EQ(calls[1].fields, (std::vector<std::string>{"SendMsg", "wang"}));
  EXPECT_EQ(calls[2].fields.at(0), "ExitInstance");
  EXPECT_EQ(calls[3].fields.at(0), "InitAndAutoLogin ended");
  EXPECT_NE(calls[0].thread, calls[1].thread);
  EXPECT_EQ(calls[0].thread, calls[3].thread);
}

TEST_F(EngineHostTest, ALoginWhileRunningLogsOutAndInWithoutASecondEngine) {
  Install();
  // The second request comes before the engine thread has even begun: still one engine.
  m_host.InitAndAutoLogin(LoginOf("li"));
  m_host.InitAndAutoLogin(LoginOf("wang"));
  m_host.InitInstance();
  AwaitRecorded("InitAndAutoLogin");
  std::vector<std::string> main_thread_calls;
  int engines = 0;
  for (const Call& call : Calls()) {
    if (call.fields.at(0) == "InitAndAutoLogin") {
      ++engines;
      EXPECT_EQ(call.fields.at(1), "li");
    } else {
      main_thread_calls.push_back(call.fields.at(0));
    }
    if (call.fields.at(0) == "SetUserInfo") {
      EXPECT_EQ(call.fields.at(1), "wang");
    }
  }
  EXPECT_EQ(engines, 1);
  EXPECT_EQ(main_thread_calls, (std::vector<std::string>{"Logout", "SetUserInfo", "Login"}));
}

TEST_F(EngineHostTest, AnEngineThatEndsByItselfCanBeStartedAgain) {
  Install();
  m_host.InitInstance();
  AwaitRecorded("InitInstance");
  WriteMachineFile("C:\\olvar\\command.txt", "quit\n");
  ASSERT_TRUE(AwaitEngineEnd()) << "engine did not end";
  EXPECT_FALSE(m_host.running());

  m_host.InitAndAutoLogin(LoginOf("li"));
  AwaitRecorded("InitAndAutoLogin");
  EXPECT_TRUE(m_host.running());
  EXPECT_FALSE(Recorded("OVERLAP"));
}

TEST_F(EngineHostTest, AFailingEngineEndsAtOnceAndLeavesNothingRunning) {
  Install();
  WriteMachineFile("C:\\olvar\\fail.txt", "InitAndAutoLogin\n");
  m_host.InitAndAutoLogin(LoginOf("li"));
  ASSERT_TRUE(Eventually([&] { return !m_host.running(); }));
  EXPECT_EQ(m_host.SendMsg(EngineText::FromGbk("wang")), plat::S_FALSE);
  EXPECT_TRUE(Recorded("InitAndAutoLogin failed"));
}

// Engines end by themselves while the apartment thread keeps calling: every call either reaches
// a loaded engine or is refused, never one that is being unloaded.
TEST_F(EngineHostTest, CallsRacingTheEnginesEndNeverReachAnUnloadedLibrary) {
  Install();
  for (int round = 0; round < 60; ++round) {
    m_host.InitInstance();
    WriteMachineFile("C:\\olvar\\command.txt", "quit\n");
    while (m_host.running()) {
      (void)m_host.SendMsg(EngineText::FromGbk("wang"));
      m_host.Logout();
    }
    ASSERT_TRUE(AwaitEngineEnd());
  }
  EXPECT_FALSE(Recorded("OVERLAP"));
}

}  // namespace
}  // namespace kestrin
