// The entry refresh on a temporary machine whose registry hives sit on a FaultyFileSystem and
// whose clock is fake: a table of starting registry states, a look at the values during the
// two-second wait (through the clock's sleep), and a fault loop over the hive writes. What was
// started is read from the machine's shell log; no program is configured, so nothing runs.
#include "foundation/identity_common/ie_sync_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/file_system.h"
#include "platform/shell/shell_execute.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

constexpr char kEntryUrl[] = "http://portal.example/entry.jsp?app=12&x=1";

// A fake clock that lets the test look at the world at each wait.
class WatchedClock : public plat::testing::FakeClock {
 public:
  void SleepUntil(std::int64_t deadline) override {
    waits.push_back(deadline - MonotonicMicros());
    if (on_sleep) {
      on_sleep();
    }
    FakeClock::SleepUntil(deadline);
  }
  std::vector<std::int64_t> waits;
  std::function<void()> on_sleep;
};

// A registry value as a test sets it: absent, a DWORD, or other bytes of a type.
struct Value {
  enum Kind { kAbsent, kDword, kRaw } kind = kAbsent;
  plat::DWORD number = 0;
  plat::DWORD type = plat::REG_NONE;
  std::string bytes;
};
Value Absent() { return Value{}; }
Value Dword(plat::DWORD number) { return Value{Value::kDword, number, plat::REG_DWORD, ""}; }
Value Raw(plat::DWORD type, std::string bytes) { return Value{Value::kRaw, 0, type, bytes}; }

class IESyncModeTest : public ::testing::Test {
 protected:
  IESyncModeTest()
      : m_host(plat::NewHostFileSystem()),
        m_faulty(*m_host),
        m_temp(Services(), "[frontend]\nscript=answers.txt\n") {
    std::ofstream(m_temp.root() + "/answers.txt") << "MessageBox IDOK\nMessageBox IDOK\n";
  }

  plat::MachineServices Services() {
    plat::MachineServices services;
    services.fs = &m_faulty;
    services.clock = &m_clock;
    return services;
  }

  void CreateKey() {
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_CURRENT_USER, kInternetSettingsKey, 0, nullptr, 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
  }
  void Put(const char* name, const Value& value) {
    if (value.kind == Value::kAbsent) {
      return;
    }
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegOpenKeyExA(plat::HKEY_CURRENT_USER, kInternetSettingsKey, 0,
                                  plat::KEY_SET_VALUE, &key),
              plat::ERROR_SUCCESS);
    std::string bytes = value.bytes;
    if (value.kind == Value::kDword) {
      bytes = std::string(reinterpret_cast<const char*>(&value.number), 4);
    }
    ASSERT_EQ(plat::RegSetValueExA(key, name, 0, value.type,
                                   reinterpret_cast<const plat::BYTE*>(bytes.data()),
                                   static_cast<plat::DWORD>(bytes.size())),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
  }
  // "<absent>", "dword:N" or "type:T:<bytes>".
  std::string Read(const char* name) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyExA(plat::HKEY_CURRENT_USER, kInternetSettingsKey, 0, plat::KEY_READ,
                            &key) != plat::ERROR_SUCCESS) {
      return "<absent>";
    }
    plat::DWORD type = 0;
    char data[64] = {};
    plat::DWORD size = sizeof(data);
    const plat::LSTATUS status = plat::RegQueryValueExA(
        key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(data), &size);
    plat::RegCloseKey(key);
    if (status != plat::ERROR_SUCCESS) {
      return "<absent>";
    }
    if (type == plat::REG_DWORD && size == 4) {
      plat::DWORD number = 0;
      std::memcpy(&number, data, 4);
      return "dword:" + std::to_string(number);
    }
    return "type:" + std::to_string(type) + ":" + std::string(data, size);
  }

  // The message boxes shown so far, as "caption|text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    auto transcript = m_temp.machine().front_end().Transcript();
    EXPECT_TRUE(transcript.ok());
    for (const plat::FrontEndEvent& event : *transcript) {
      if (event.kind == "MessageBox") {
        boxes.push_back(event.caption + "|" + event.text + "|" + event.style);
      }
    }
    return boxes;
  }
  // The parameters of every start request.
  std::vector<std::string> Launches() {
    std::vector<std::string> urls;
    for (const plat::ShellLogEntry& entry : plat::ReadShellLog()) {
      EXPECT_EQ(entry.program, "IEXPLORE.EXE");
      urls.push_back(entry.parameters);
    }
    return urls;
  }

  std::unique_ptr<plat::FileSystem> m_host;
  plat::testing::FaultyFileSystem m_faulty;
  WatchedClock m_clock;
  plat::testing::TempMachine m_temp;
};

// The identity library's own box: an OK button and no icon.
const std::string kFailureBox = "Ossen|[VEXA]更新Internet Explorer信息失败！|MB_OK";

struct RefreshCase {
  const char* name;
  bool key_exists;
  Value sync_mode;
  Value marker;
  int expected;
  std::string sync_mode_after;
  std::string marker_after;
  bool launched;
};

class RefreshTableTest : public IESyncModeTest,
                         public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshTableTest, AnswersAndLeavesTheValues) {
  const RefreshCase& c = GetParam();
  if (c.key_exists) {
    CreateKey();
    Put(kSyncModeValue, c.sync_mode);
    Put(kForcedFlagValue, c.marker);
  }
  EXPECT_EQ(RefreshIEForEntry(kEntryUrl), c.expected);
  EXPECT_EQ(Read(kSyncModeValue), c.sync_mode_after);
  EXPECT_EQ(Read(kForcedFlagValue), c.marker_after);
  EXPECT_EQ(Launches(), c.launched ? std::vector<std::string>{kEntryUrl}
                                   : std::vector<std::string>{});
  // Only a refresh waits, and it waits ten times 200 ms on the machine's clock.
  EXPECT_EQ(m_clock.waits, c.launched ? std::vector<std::int64_t>(10, 200000)
                                      : std::vector<std::int64_t>{});
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    States, RefreshTableTest,
    ::testing::Values(
        // No browser settings at all: unreadable counts as 4, and nothing is created.
        RefreshCase{"NoKey", false, Absent(), Absent(), 0, "<absent>", "<absent>", false},
        RefreshCase{"NoValue", true, Absent(), Dword(1), 0, "<absent>", "dword:0", false},
        RefreshCase{"AlreadyEveryVisit", true, Dword(4), Dword(1), 0, "dword:4", "dword:0", false},
        // A value that is not a DWORD is unreadable, and is never rewritten as a number.
        RefreshCase{"TextValue", true, Raw(plat::REG_SZ, std::string("0\0\0\0", 4)), Absent(), 0,
                    std::string("type:1:0\0\0\0", 11), "dword:0", false},
        RefreshCase{"ShortBinary", true, Raw(plat::REG_BINARY, "\x01"), Absent(), 0,
                    "type:3:\x01", "dword:0", false},
        RefreshCase{"RefreshWindowsPage", true, Dword(0), Dword(1), 200, "dword:0", "dword:0",
                    false},
        RefreshCase{"FirstCall", true, Dword(0), Absent(), 300, "dword:0", "dword:1", true},
        RefreshCase{"OtherMode", true, Dword(3), Dword(0), 300, "dword:3", "dword:1", true},
        // An unreadable marker counts as 0.
        RefreshCase{"TextMarker", true, Dword(2), Raw(plat::REG_SZ, "1"), 300, "dword:2",
                    "dword:1", true}),
    [](const ::testing::TestParamInfo<RefreshCase>& param_info) { return param_info.param.name; });

TEST_F(IESyncModeTest, SwitchesToEveryVisitOnlyAroundTheStartOfTheWindow) {
  CreateKey();
  Put(kSyncModeValue, Dword(1));
  std::vector<std::string> during;
  m_clock.on_sleep = [&] {
    during.push_back(Read(kSyncModeValue) + " " + Read(kForcedFlagValue) + " " +
                     std::to_string(Launches().size()));
  };
  EXPECT_EQ(RefreshIEForEntry(kEntryUrl), 300);
  EXPECT_EQ(during, std::vector<std::string>(10, "dword:4 dword:1 1"));
  m_clock.on_sleep = nullptr;

  // The page of the new window calls next: it is the refreshed one, and the marker goes.
  EXPECT_EQ(RefreshIEForEntry(kEntryUrl), 200);
  EXPECT_EQ(Read(kSyncModeValue), "dword:1");
  EXPECT_EQ(Read(kForcedFlagValue), "dword:0");
  EXPECT_EQ(Launches().size(), 1u);
}

TEST_F(IESyncModeTest, RefusesUrlsThatAreNotPlainWebAddresses) {
  CreateKey();
  Put(kSyncModeValue, Dword(0));
  const char* const refused[] = {
      "",
      "portal.example/entry",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "http://",
      "http://:80/x",
      "http://evil.example@portal.example/",
      "http://portal.example/a b",
      "http://portal.example/\"-new-instance",
      "http://portal.example/x' --option",
      "http://portal.example/\tx",
      "http://portal.example/x\n-y",
      "-url http://portal.example/",
      "http:\\\\portal.example\\x",
  };
  for (const char* url : refused) {
    EXPECT_FALSE(IsLaunchableEntryUrl(url)) << url;
  }
  for (const char* url : {"http://portal.example/", "HTTPS://portal.example:8443/a?b=c&d=%20#f",
                          "http://10.0.0.1/entry.jsp?用户=1"}) {
    EXPECT_TRUE(IsLaunchableEntryUrl(url)) << url;
  }

  EXPECT_EQ(RefreshIEForEntry("http://portal.example/a b"), -500);
  EXPECT_EQ(Boxes(), std::vector<std::string>{kFailureBox});
  EXPECT_TRUE(Launches().empty());
  EXPECT_EQ(Read(kSyncModeValue), "dword:0");
  EXPECT_EQ(Read(kForcedFlagValue), "<absent>");
}

// Each changing call of the hive files (opening one counts) fails in turn. Whatever fails, the
// call starts the window (300), or it starts nothing and leaves the user's setting as it was:
// after a failed write with the box (-500), after a failed read without (0).
TEST_F(IESyncModeTest, AFailedWriteTakesTheFailurePathAndKeepsTheSetting) {
  CreateKey();
  int failures_seen = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    Put(kSyncModeValue, Dword(0));
    Put(kForcedFlagValue, Dword(0));
    const std::size_t boxes_before = Boxes().size();
    const std::size_t launches_before = Launches().size();
    plat::testing::FaultPlan plan;
    plan.ops = plat::testing::FileOpSet::Changing();
    plan.path_contains = "/registry/";
    plan.nth = nth;
    m_faulty.Arm(plan);
    const int result = RefreshIEForEntry(kEntryUrl);
    const bool reached = m_faulty.fault_reached();
    m_faulty.Disarm();
    SCOPED_TRACE("fault at changing call " + std::to_string(nth));
    if (result == -500) {
      ++failures_seen;
      EXPECT_EQ(Boxes().size(), boxes_before + 1);
      EXPECT_EQ(Launches().size(), launches_before);
      EXPECT_EQ(Read(kSyncModeValue), "dword:0");
      // Top up the answers for the next failure.
      std::ofstream(m_temp.root() + "/answers.txt", std::ios::app) << "MessageBox IDOK\n";
    } else if (result == 0) {
      // A failed read of the hive: the setting counts as unreadable, and nothing changes.
      EXPECT_EQ(Boxes().size(), boxes_before);
      EXPECT_EQ(Launches().size(), launches_before);
      EXPECT_EQ(Read(kSyncModeValue), "dword:0");
    } else {
      EXPECT_EQ(result, 300);
      EXPECT_EQ(Boxes().size(), boxes_before);
      EXPECT_EQ(Launches().size(), launches_before + 1);
    }
    if (!reached) {
      break;
    }
    ASSERT_LT(nth, 200u);
  }
  // At least the switch itself and the marker can fail.
  EXPECT_GE(failures_seen, 2);
}

}  // namespace
}  // namespace vexa
