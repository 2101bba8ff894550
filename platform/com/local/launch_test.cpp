// How a LocalServer32 value becomes a program and its arguments on the machine: quoted and
// unquoted paths with spaces, switches after the path, and programs that are not there.
#include "platform/com/local/launch.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

TEST(LocalLaunchTest, CommandLinesResolveOnTheMachine) {
  testing::TempMachine temp;
  Machine& machine = temp.machine();
  ASSERT_TRUE(machine.fs().CreateFolder(temp.Host("C:\\My Apps")).ok());
  for (const char* program : {"C:\\WINDOWS\\system32\\Kestrin.exe", "C:\\My Apps\\a b.exe"}) {
    Result<std::unique_ptr<File>> file =
        machine.fs().Open(temp.Host(program), OpenMode::CreateNew);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value()->Close().ok());
  }
  struct Case {
    const char* value;
    const char* program;  // Windows path; NULL: refused
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\system32\\Kestrin.exe", "C:\\WINDOWS\\system32\\Kestrin.exe", {"-Embedding"}},
      // Components are matched without regard to case, as Windows does.
      {"c:\\windows\\SYSTEM32\\kestrin.EXE", "c:\\windows\\SYSTEM32\\kestrin.EXE", {"-Embedding"}},
      {"\"C:\\My Apps\\a b.exe\" /Automation", "C:\\My Apps\\a b.exe",
       {"/Automation", "-Embedding"}},
      {"C:\\My Apps\\a b.exe -x \"two words\"", "C:\\My Apps\\a b.exe",
       {"-x", "two words", "-Embedding"}},
      {"C:\\WINDOWS\\system32\\missing.exe", nullptr, {}},
      {"C:\\WINDOWS\\system32", nullptr, {}},  // a folder is no program
      {"\"C:\\My Apps\\a b.exe", nullptr, {}},
      {"   ", nullptr, {}},
  };
  for (const Case& c : cases) {
    Result<LocalServerCommand> command = ParseLocalServerCommand(c.value, machine);
    if (c.program == nullptr) {
      EXPECT_FALSE(command.ok()) << c.value;
      continue;
    }
    ASSERT_TRUE(command.ok()) << c.value << ": " << command.status().ToString();
    EXPECT_EQ(command->windows_program, c.program);
    EXPECT_EQ(command->host_program, temp.Host(c.program));
    EXPECT_EQ(command->arguments, c.arguments) << c.value;
  }
}

}  // namespace
}  // namespace plat
