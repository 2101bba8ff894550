#include "foundation/running_flag.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/machine/file_system.h"
#include "platform/kernel/handle_table.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

// A child process that sets the flag, reports the result, and then waits to be told to end
// (without clearing: its death alone must free the flag) or to be killed.
class FlagChild {
 public:
  FlagChild() {
    int to_parent[2];
    int to_child[2];
    if (::pipe(to_parent) != 0 || ::pipe(to_child) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(to_parent[0]);
      ::close(to_child[1]);
      plat::HANDLE mapping = nullptr;
      char result = SetRunningFlag("VEXA Is Running", true, &mapping) == plat::kTrue ? 'T' : 'F';
      if (mapping == nullptr) {
        result = 'N';
      }
      (void)!::write(to_parent[1], &result, 1);
      char ignored;
      (void)!::read(to_child[0], &ignored, 1);
      ::_exit(0);  // no destructors: the machine belongs to the parent
    }
    ::close(to_parent[1]);
    ::close(to_child[0]);
    m_from_child = to_parent[0];
    m_to_child = to_child[1];
  }
  ~FlagChild() {
    ::close(m_from_child);
    ::close(m_to_child);
    if (m_pid > 0 && !m_reaped) {
      ::kill(m_pid, SIGKILL);
      Reap();
    }
  }

  // 'T' when the child took the flag.
  char Result() {
    char result = '?';
    return ::read(m_from_child, &result, 1) == 1 ? result : '?';
  }
  void EndNormally() {
    (void)!::write(m_to_child, "x", 1);
    Reap();
  }
  void Kill() {
    ::kill(m_pid, SIGKILL);
    Reap();
  }

 private:
  void Reap() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
  }

  pid_t m_pid = -1;
  int m_from_child = -1;
  int m_to_child = -1;
  bool m_reaped = false;
};

enum class Holder { SameVariable, SecondVariable, ChildThatEnds, ChildThatIsKilled };

TEST(RunningFlagTest, ASetFailsWhileAnyHolderHasTheFlag) {
  struct Case {
    const char* what;
    Holder holder;
  } cases[] = {
      {"the caller's own variable, set twice", Holder::SameVariable},
      {"a second handle in the same process", Holder::SecondVariable},
      {"a child process that ends without clearing", Holder::ChildThatEnds},
      {"a child process killed with SIGKILL", Holder::ChildThatIsKilled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempMachine temp;
    plat::HANDLE held = nullptr;
    std::unique_ptr<FlagChild> child;
    if (c.holder == Holder::ChildThatEnds || c.holder == Holder::ChildThatIsKilled) {
      child = std::make_unique<FlagChild>();
      ASSERT_EQ(child->Result(), 'T');
    } else {
      ASSERT_EQ(SetRunningFlag("VEXA Is Running", true, &held), plat::kTrue);
      ASSERT_NE(held, nullptr);
    }

    plat::HANDLE contender = c.holder == Holder::SameVariable ? held : nullptr;
    EXPECT_EQ(SetRunningFlag("VEXA Is Running", true, &contender), plat::kFalse);
    EXPECT_EQ(contender, c.holder == Holder::SameVariable ? held : nullptr)
        << "a refused set leaves the caller's variable as it was";

    switch (c.holder) {
      case Holder::SameVariable:
      case Holder::SecondVariable:
        EXPECT_EQ(SetRunningFlag("VEXA Is Running", false, &held), plat::kTrue);
        EXPECT_EQ(held, nullptr);
        break;
      case Holder::ChildThatEnds: child->EndNormally(); break;
      case Holder::ChildThatIsKilled: child->Kill(); break;
    }

    plat::HANDLE after = nullptr;
    EXPECT_EQ(SetRunningFlag("VEXA Is Running", true, &after), plat::kTrue);
    EXPECT_NE(after, nullptr);
    EXPECT_EQ(SetRunningFlag("VEXA Is Running", false, &after), plat::kTrue);
  }
  EXPECT_EQ(plat::ProcessHandles().OpenCount(), 0u) << "no handle leaked";
}

TEST(RunningFlagTest, ClearWithoutAHandleDoesNothing) {
  TempMachine temp;
  plat::HANDLE none = nullptr;
  EXPECT_EQ(SetRunningFlag("VEXA Is Running", false, &none), plat::kTrue);
  EXPECT_EQ(none, nullptr);
}

TEST(RunningFlagTest, TheUpdaterFlagIsASeparateObject) {
  TempMachine temp;
  plat::HANDLE identity = nullptr;
  plat::HANDLE updater = nullptr;
  plat::HANDLE second_updater = nullptr;
  ASSERT_EQ(SetRunningFlag("VEXA Is Running", true, &identity), plat::kTrue);
  EXPECT_EQ(SetNamedFlag("VEXAClientUpdateMutexRunning", 64, true, &updater), plat::kTrue);
  EXPECT_EQ(SetNamedFlag("VEXAClientUpdateMutexRunning", 64, true, &second_updater), plat::kFalse);
  EXPECT_EQ(SetNamedFlag("VEXAClientUpdateMutexRunning", 64, false, &updater), plat::kTrue);
  EXPECT_EQ(SetRunningFlag("VEXA Is Running", false, &identity), plat::kTrue);
}

TEST(RunningFlagTest, AFlagThatCannotBeMadeDoesNotBlockButIsLogged) {
  TempMachine temp;
  plat::FileSystem& fs = temp.machine().fs();
  ASSERT_TRUE(fs.RemoveFolder(temp.machine().RunFolder()).ok());
  plat::HANDLE mapping = reinterpret_cast<plat::HANDLE>(std::uintptr_t{0x1234});
  EXPECT_EQ(SetRunningFlag("VEXA Is Running", true, &mapping), plat::kTrue);
  EXPECT_EQ(mapping, nullptr);
  auto log = plat::ReadWholeFile(fs, temp.Host("C:\\WINDOWS\\system32\\VEXALog.txt"));
  ASSERT_TRUE(log.ok()) << log.status().ToString();
  EXPECT_NE(log->find("VEXAMutexRunning"), std::string::npos) << *log;
  EXPECT_EQ(SetRunningFlag("VEXA Is Running", false, &mapping), plat::kTrue);
}

}  // namespace
}  // namespace vexa
