#include "foundation/write_log.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::FakeClock;
using plat::testing::TempMachine;

// Logging a secret must not compile.
template <typename T, typename = void>
struct CanLog : std::false_type {};
template <typename T>
struct CanLog<T, std::void_t<decltype(WriteLog(std::declval<T>(), std::string()))>>
    : std::true_type {};
static_assert(CanLog<std::string>::value, "texts are logged");
static_assert(!CanLog<plat::SecretBytes>::value, "secrets are never logged");

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t k2006_03_07_09_05_02 = 1141722302 * kSecond;  // UTC

// A machine whose clock the test sets; reads back what the log files hold.
class WriteLogTest : public ::testing::Test {
 protected:
  WriteLogTest() : m_temp(Services()) {}

  plat::MachineServices Services() {
    plat::MachineServices services;
    services.clock = &m_clock;
    return services;
  }

  // The content of a file by Windows path; "<missing>" when there is none.
  std::string Read(const std::string& windows_path) {
    plat::FileSystem& fs = m_temp.machine().fs();
    std::string host = m_temp.Host(windows_path);
    if (!fs.Stat(host).ok()) {
      return "<missing>";
    }
    auto text = plat::ReadWholeFile(fs, host);
    return text.ok() ? *text : "<unreadable>";
  }

  std::string SystemLog() { return Read("C:\\WINDOWS\\system32\\VEXALog.txt"); }

  FakeClock m_clock{k2006_03_07_09_05_02};
  TempMachine m_temp;
};

TEST_F(WriteLogTest, StampsEachLineWithLocalTimeWithoutLeadingZeros) {
  struct Case {
    std::int64_t utc_micros;
    int offset_minutes;
    std::string message;
    std::string line;
  } cases[] = {
      {k2006_03_07_09_05_02, 0, "[User Add]WriteFile error",
       "[2006-3-7 9:5:2][User Add]WriteFile error\r\n"},
      {k2006_03_07_09_05_02 + 999999, 0, "", "[2006-3-7 9:5:2]\r\n"},
      {k2006_03_07_09_05_02, 8 * 60, "x", "[2006-3-7 17:5:2]x\r\n"},
      {k2006_03_07_09_05_02 + (14 * 3600 + 54 * 60 + 57) * kSecond, 0, "\xD6\xD0",
       "[2006-3-7 23:59:59]\xD6\xD0\r\n"},
      {k2006_03_07_09_05_02, -10 * 60, "x", "[2006-3-6 23:5:2]x\r\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    m_clock.SetUtc(c.utc_micros);
    m_clock.SetOffsetMinutes(c.offset_minutes);
    WriteLog(c.message, "");
    expected += c.line;
  }
  EXPECT_EQ(SystemLog(), expected) << "lines are appended in order, each whole";
}

TEST_F(WriteLogTest, ChoosesTheFileByThePathRules) {
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.root() + "/drive_c/Logs").ok());
  struct Case {
    std::string path;
    std::string file;
  } cases[] = {
      {"", "C:\\WINDOWS\\system32\\VEXALog.txt"},
      {"logs[SYSTEM]extra.txt", "C:\\WINDOWS\\system32\\extra.txt"},
      {"[SYSTEM]a[SYSTEM]b.txt", "C:\\WINDOWS\\system32\\a[SYSTEM]b.txt"},
      // A GBK character whose second byte is "\" is part of a plain name.
      {"[SYSTEM]\x95\x5C.log", "C:\\WINDOWS\\system32\\\x95\x5C.log"},
      {"c:\\logs\\mine.log", "c:\\logs\\mine.log"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogFilePath(c.path), c.file) << c.path;
    WriteLog("m", c.path);
    EXPECT_EQ(Read(c.file), "[2006-3-7 9:5:2]m\r\n") << c.path;
  }
}

TEST_F(WriteLogTest, DropsTheLineWhenThePathIsRefusedOrUnusable) {
  auto before = m_temp.machine().fs().ListFolder(m_temp.Host("C:\\WINDOWS"));
  ASSERT_TRUE(before.ok());
  for (const char* path : {"[SYSTEM]..\\evil.txt", "[SYSTEM]../evil.txt", "[SYSTEM]sub\\x.txt",
                           "[SYSTEM]", "[SYSTEM]..", "x[SYSTEM]a..b", "C:\\missing\\x.log",
                           "C:\\bad|name.log", "Q:\\x.log", "C:\\WINDOWS\\system32"}) {
    EXPECT_NO_FATAL_FAILURE(WriteLog("m", path)) << path;
  }
  auto after = m_temp.machine().fs().ListFolder(m_temp.Host("C:\\WINDOWS"));
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->size(), before->size()) << "nothing was written beside the system directory";
  EXPECT_EQ(Read("C:\\evil.txt"), "<missing>");
  EXPECT_EQ(Read("C:\\WINDOWS\\evil.txt"), "<missing>");
  EXPECT_EQ(Read("C:\\missing\\x.log"), "<missing>");
  EXPECT_EQ(LogFilePath("[SYSTEM]..\\evil.txt"), "");
}

}  // namespace
}  // namespace vexa
