// Starting office programs from the machine's file associations: which program the shell is asked
// for, and the message a person sees when the association is missing or names another program.
#include "channel/control/local_app_launch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry_api.h"
#include "platform/shell/shell_execute.h"
#include "platform/testing/temp_machine.h"

namespace vexaclient {
namespace {

// Each case pairs a registered command with the program that ProgramOfCommand must extract from
// it.
struct CommandCase {
  const char* command;
  const char* program;
};

class ProgramOfCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ProgramOfCommandTest, ReadsTheProgramAsACommandLineDoes) {
  EXPECT_EQ(ProgramOfCommand(GetParam().command), GetParam().program);
}

// The cases cover a quoted program with quoted arguments, an unquoted short path, a quoted
// argument only, no arguments, and an empty command.
INSTANTIATE_TEST_SUITE_P(
    Commands, ProgramOfCommandTest,
    ::testing::Values(
        CommandCase{"\"C:\\Program Files\\Office\\WINWORD.EXE\" /n \"%1\"",
                    "C:\\Program Files\\Office\\WINWORD.EXE"},
        // Unquoted registrations are common; the program ends at the first blank.
        CommandCase{"C:\\PROGRA~1\\Office\\WINWORD.EXE /n /dde", "C:\\PROGRA~1\\Office\\WINWORD.EXE"},
        // Only the argument quoted.
        CommandCase{"C:\\Office\\WINWORD.EXE /n \"%1\"", "C:\\Office\\WINWORD.EXE"},
        CommandCase{"C:\\Office\\EXCEL.EXE", "C:\\Office\\EXCEL.EXE"},
        CommandCase{"", ""}));

// The machine's configuration points its front end at script.txt, which ExpectBoxes writes with
// the answers to the message boxes.
class LaunchLocalAppTest : public ::testing::Test {
 protected:
  LaunchLocalAppTest() : m_machine({}, "[frontend]\nscript=script.txt\n") {}

  // The value is stored as REG_SZ with its NUL counted in the size, the form that
  // ReadClassesDefault cuts at. A failing ASSERT here returns only from this helper, so the test
  // itself continues.
  void SetDefault(const std::string& key, const std::string& value) {
    plat::HKEY handle = nullptr;
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValueExA(handle, nullptr, 0, plat::REG_SZ,
                                   reinterpret_cast<const plat::BYTE*>(value.c_str()),
                                   static_cast<plat::DWORD>(value.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(handle);
  }
  // This writes both keys that LaunchOfficeProgram follows: the extension's class, then the
  // class's open command.
  void Associate(const std::string& type, const std::string& document_class,
                 const std::string& command) {
    SetDefault(type, document_class);
    SetDefault(document_class + "\\shell\\Open\\command", command);
  }
  // Each box the front-end is expected to see is answered with OK.
  void ExpectBoxes(int count) {
    // The script must be in place before LaunchLocalApp is called, with one OK answer per expected
    // box.
    std::ofstream script(m_machine.root() + "/script.txt");
    for (int i = 0; i < count; ++i) {
      script << "MessageBox IDOK\n";
    }
  }
  // Requests lists the program of each logged shell request; the tests compare them in call order.
  std::vector<std::string> Requests() {
    std::vector<std::string> programs;
    for (const plat::ShellLogEntry& entry : plat::ReadShellLog()) {
      programs.push_back(entry.program);
    }
    return programs;
  }
  // Each box is recorded as "caption: text". If the transcript cannot be read, the EXPECT fails
  // the test and an empty list is returned.
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    auto transcript = m_machine.machine().front_end().Transcript();
    EXPECT_TRUE(transcript.ok());
    if (!transcript.ok()) {
      return boxes;
    }
    for (const plat::FrontEndEvent& event : *transcript) {
      if (event.kind == "MessageBox") {
        boxes.push_back(event.caption + ": " + event.text);  // GBK, as the literals here
      }
    }
    return boxes;
  }

  plat::testing::TempMachine m_machine;
};

TEST_F(LaunchLocalAppTest, StartsTheRegisteredWordAndExcel) {
  // The unquoted Word command is cut at its first blank, while the quoted Excel command loses its
  // quotes but keeps its inner spaces. NOTEPAD and CALC need no association.
  Associate(".doc", "Word.Document.8", "C:\\PROGRA~1\\Office\\WINWORD.EXE /n /dde");
  Associate(".xls", "Excel.Sheet.8", "\"C:\\Program Files\\Office\\EXCEL.EXE\" /e");
  EXPECT_TRUE(LaunchLocalApp("WORD"));
  EXPECT_TRUE(LaunchLocalApp("EXCEL"));
  EXPECT_TRUE(LaunchLocalApp("NOTEPAD"));
  EXPECT_TRUE(LaunchLocalApp("CALC"));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"C:\\PROGRA~1\\Office\\WINWORD.EXE",
                                                  "C:\\Program Files\\Office\\EXCEL.EXE",
                                                  "NOTEPAD.EXE", "CALC.EXE"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LaunchLocalAppTest, RefusesWhatIsNotAnOfficeProgram) {
  // The .doc command names WRITER and none of Word's spellings. The 130-character .xls class does
  // not fit the 128-byte buffer, so the command key is never read. "word" fails on letter case and
  // PAINT is unknown, which makes four boxes and no shell request.
  Associate(".doc", "Other.Document", "C:\\Tools\\WRITER.EXE \"%1\"");
  SetDefault(".xls", std::string(130, 'x'));  // longer than a document class may be
  ExpectBoxes(4);
  EXPECT_FALSE(LaunchLocalApp("WORD"));
  EXPECT_FALSE(LaunchLocalApp("EXCEL"));
  EXPECT_FALSE(LaunchLocalApp("word"));
  EXPECT_FALSE(LaunchLocalApp("PAINT"));
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "VEXAClient: 你尚未安装WORD，请安装后使用！",
                         "VEXAClient: 你尚未安装EXCEL，请安装后使用！",
                         "VEXAClient: Invoke paramater error!",
                         "VEXAClient: Invoke paramater error!"}));
}

}  // namespace
}  // namespace vexaclient
