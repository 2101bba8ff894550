// The page's limits through the real vexa-pagehost program: pages that the engine's own check
// never stops (a backtracking regular expression, a long built-in in a loop, a string doubled up
// to the memory cap while each refusal is caught) are ended by the program's watchdog with its
// message on standard error and the exit status documented for it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/host_spawn.h"
#include "platform/testing/temp_machine.h"

extern char** environ;

namespace pagehost {
namespace {

struct LimitCase {
  const char* name;
  const char* script;
  std::vector<std::string> options;
  int exit_status;
  const char* message;
};

void PrintTo(const LimitCase& limit_case, std::ostream* out) { *out << limit_case.name; }

class PageLimitTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  // Runs the program on file:///C:/page.html with script as the page's one script element;
  // its exit status (-1 when it had to be killed), with its standard error in *errors.
  int RunPage(const std::string& script, const std::vector<std::string>& options,
              std::string* errors) {
    std::ofstream(m_temp.root() + "/drive_c/page.html")
        << "<html><body><script>\n" << script << "\n</script></body></html>";
    const std::string errors_file = m_temp.root() + "/stderr.txt";
    std::vector<std::string> arguments = {VEXA_PAGE_HOST_PROGRAM};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("file:///C:/page.html");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"VEXA_MACHINE=" + m_temp.root(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& variable : environment) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) {
      return -1;
    }
    // Generous: the limits under test are a second or two; a page that is not ended is killed.
    constexpr long kWaitMs = 60000;
    int status = plat::WaitForExit(pid, kWaitMs);
    if (status == -1) {
      plat::KillProcess(pid);
      (void)plat::WaitForExit(pid, kWaitMs);
    }
    std::ifstream file(errors_file);
    errors->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return status;
  }

  plat::testing::TempMachine m_temp;
};

TEST_P(PageLimitTest, EndsThePageWithItsMessageAndStatus) {
  std::string errors;
  const int status = RunPage(GetParam().script, GetParam().options, &errors);
  EXPECT_EQ(status, GetParam().exit_status) << errors;
  EXPECT_NE(errors.find(std::string("vexa-pagehost: page file:///C:/page.html: stopped, ") +
                        GetParam().message),
            std::string::npos)
      << errors;
}

// A limit the deadline's clock arithmetic would overflow is refused before any page opens.
TEST_F(PageLimitTest, ALimitBeyondADayIsAUsageError) {
  std::string errors;
  EXPECT_EQ(RunPage("document.title = 'ran';", {"--time-limit-ms", "9223372036854775807"}, &errors), 2);
  EXPECT_NE(errors.find("usage: vexa-pagehost"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLimitTest,
    ::testing::Values(
        LimitCase{"BacktrackingRegularExpression",
                  "var a = ''; for (var i = 0; i < 40; i++) { a += 'a'; }\n"
                  "/^(a+)+$/.test(a + '!');",
                  {"--time-limit-ms", "1500"}, 3, "it ran past its time limit of 1500 ms"},
        LimitCase{"LongBuiltInInALoop", "for (;;) { new Array(3e6).join('y'); }",
                  {"--time-limit-ms", "1500"}, 3, "it ran past its time limit of 1500 ms"},
        LimitCase{"StringDoubledToTheCapCatchingEachRefusal",
                  "var s = 'x'; for (;;) { try { s += s; } catch (e) {} }",
                  {"--time-limit-ms", "60000", "--memory-limit-mb", "16"}, 4,
                  "it went over its memory cap of 16 MiB"}),
    [](const ::testing::TestParamInfo<LimitCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace pagehost
