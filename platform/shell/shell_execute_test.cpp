// ShellExecuteA on a temporary machine. The stand-in program is a small script that writes its
// argument count, its arguments, its machine and its working folder into a FIFO; the test reads
// the FIFO, which blocks until the detached program has written, so nothing sleeps or polls.
#include "platform/shell/shell_execute.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::TempMachine;

constexpr int kShowNormal = 1;

class ShellExecuteTest : public ::testing::Test {
 protected:
  // settings: the [shell] lines; "%PROGRAM%" stands for the recording script.
  void MakeMachine(std::string shell_lines) {
    m_folder = testing::MakeTempFolder("vexa-shell-");
    m_fifo = m_folder + "/report fifo";
    m_program = m_folder + "/stand in.sh";
    ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
    std::ofstream(m_program) << "#!/bin/sh\n"
                             << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; "
                                "done; printf 'machine=%s\\n' \"$VEXA_MACHINE\"; pwd; } > '"
                             << m_fifo << "'\n";
    ASSERT_EQ(chmod(m_program.c_str(), 0700), 0);
    for (std::size_t at = shell_lines.find("%PROGRAM%"); at != std::string::npos;
         at = shell_lines.find("%PROGRAM%")) {
      shell_lines.replace(at, 9, m_program);
    }
    m_temp = std::make_unique<TempMachine>(MachineServices{}, "[shell]\n" + shell_lines);
  }
  ~ShellExecuteTest() override {
    m_temp.reset();
    if (!m_folder.empty()) {
      testing::RemoveTree(m_folder);
    }
  }

  // What the program wrote; blocks until it has run.
  std::string Report() {
    std::string text;
    const int fd = open(m_fifo.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    char buffer[512];
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof(buffer))) > 0;) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) {
      close(fd);
    }
    return text;
  }

  std::string m_folder;
  std::string m_fifo;
  std::string m_program;
  std::unique_ptr<TempMachine> m_temp;
};

TEST_F(ShellExecuteTest, StartsTheConfiguredProgramWithTheParametersAsOneArgument) {
  MakeMachine("IEXPLORE.EXE=%PROGRAM%\n");
  // Blanks, quotes and shell syntax must reach the program untouched, as one argument.
  const std::string url = "http://portal/entry?a=1&b=2 \"x\" $(touch pwned) ; y";
  EXPECT_GT(ShellExecuteA(nullptr, nullptr, "IEXPLORE.EXE", url.c_str(), nullptr, kShowNormal),
            32);
  EXPECT_EQ(Report(), "1\n[" + url + "]\nmachine=" + m_temp->root() + "\n" +
                          m_temp->Host("C:\\") + "\n");

  const auto log = ReadShellLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].program, "IEXPLORE.EXE");
  EXPECT_EQ(log[0].parameters, url);
  EXPECT_EQ(log[0].outcome, "started " + m_program);
}

TEST_F(ShellExecuteTest, FindsTheProgramByTheLastComponentInAnyCaseAndRunsInTheFolder) {
  MakeMachine("iexplore.exe=%PROGRAM%\n");
  EXPECT_GT(ShellExecuteA(nullptr, "open", "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE",
                          nullptr, "C:\\WINDOWS", kShowNormal),
            32);
  EXPECT_EQ(Report(), "0\nmachine=" + m_temp->root() + "\n" + m_temp->Host("C:\\WINDOWS") + "\n");
}

TEST_F(ShellExecuteTest, RefusedRequestsStartNothingAndAreLogged) {
  MakeMachine("IEXPLORE.EXE=%PROGRAM%\nBROKEN.EXE=/nonexistent/vexa/program\n");
  struct Case {
    const char* verb;
    const char* file;
    const char* directory;
    INT_PTR expected;
  };
  const Case cases[] = {
      {nullptr, "NOTEPAD.EXE", nullptr, SE_ERR_FNF},       // no program configured
      {nullptr, "", nullptr, SE_ERR_FNF},                   // no name at all
      {nullptr, "BROKEN.EXE", nullptr, SE_ERR_FNF},         // configured but missing
      {"print", "IEXPLORE.EXE", nullptr, SE_ERR_NOASSOC},   // a verb the machine has not
      {nullptr, "IEXPLORE.EXE", "C:\\no such folder", SE_ERR_PNF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellExecuteA(nullptr, c.verb, c.file, "http://x/", c.directory, kShowNormal),
              c.expected)
        << c.file;
  }
  const auto log = ReadShellLog();
  ASSERT_EQ(log.size(), std::size(cases));
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].program, cases[i].file);
    EXPECT_EQ(log[i].parameters, "http://x/");
    EXPECT_EQ(log[i].outcome.rfind("not started: ", 0), 0u) << log[i].outcome;
  }
}

}  // namespace
}  // namespace plat
