#include "platform/kernel/file_mapping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/kernel/last_error.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::TempMachine;

// Creates the 16-byte read-write paging-file mapping name; sets last_error to what the call left
// (primed with a stale value, so a call that forgets to clear it is caught).
HANDLE Create(const char* name, DWORD& last_error) {
  SetLastError(kErrorAlreadyExists);
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name);
  last_error = GetLastError();
  return h;
}

TEST(FileMappingTest, SecondCreateSeesTheObjectUntilTheHolderCloses) {
  TempMachine temp;
  DWORD error = 0;
  HANDLE holder = Create("VEXAMutexRunning", error);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(error, kErrorSuccess);

  HANDLE contender = Create("VEXAMutexRunning", error);
  ASSERT_NE(contender, nullptr) << "Windows gives a handle to the existing object";
  EXPECT_NE(contender, holder);
  EXPECT_EQ(error, kErrorAlreadyExists);
  EXPECT_EQ(CloseHandle(contender), kTrue);

  HANDLE again = Create("VEXAMutexRunning", error);
  EXPECT_EQ(error, kErrorAlreadyExists) << "closing a contender must not free the holder's object";
  EXPECT_EQ(CloseHandle(again), kTrue);

  EXPECT_EQ(CloseHandle(holder), kTrue);
  HANDLE after = Create("VEXAMutexRunning", error);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(error, kErrorSuccess);
  EXPECT_EQ(CloseHandle(after), kTrue);
}

TEST(FileMappingTest, NamesAreSeparateObjects) {
  TempMachine temp;
  DWORD error = 0;
  HANDLE flag = Create("Flag", error);
  ASSERT_EQ(error, kErrorSuccess);
  // Case-sensitive as Windows object names; and escaping must not fold two names into one file.
  for (const char* other : {"flag", "Flag ", "a/b", "a%2Fb", "..", "\xD6\xD0"}) {
    HANDLE h = Create(other, error);
    ASSERT_NE(h, nullptr) << other;
    EXPECT_EQ(error, kErrorSuccess) << other;
    EXPECT_EQ(CloseHandle(h), kTrue);
  }
  EXPECT_EQ(CloseHandle(flag), kTrue);
  // Unnamed mappings are never found by anyone.
  HANDLE first = Create(nullptr, error);
  HANDLE second = Create("", error);
  EXPECT_EQ(error, kErrorSuccess);
  EXPECT_EQ(CloseHandle(first), kTrue);
  EXPECT_EQ(CloseHandle(second), kTrue);
}

TEST(FileMappingTest, LockFilesStayInsideThePrivateRunFolder) {
  TempMachine temp;
  EXPECT_EQ(NamedObjectLockPath("/r", "../x/y"), "/r/object-..%2Fx%2Fy.lock");
  EXPECT_EQ(NamedObjectLockPath("/r", "a\\b"), "/r/object-a%5Cb.lock");
  DWORD error = 0;
  HANDLE h = Create("../escape", error);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(temp.machine().fs().Stat(NamedObjectLockPath(temp.machine().RunFolder(),
                                                           "../escape")).ok());
  EXPECT_EQ(CloseHandle(h), kTrue);
  // Another user of the host must not be able to take or squat the flag.
  struct stat st;
  ASSERT_EQ(::stat(temp.machine().RunFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FileMappingTest, AnotherMachineDoesNotSeeTheObject) {
  TempMachine first;
  DWORD error = 0;
  HANDLE on_first = Create("VEXAMutexRunning", error);
  ASSERT_EQ(error, kErrorSuccess);
  {
    TempMachine second;
    HANDLE on_second = Create("VEXAMutexRunning", error);
    EXPECT_EQ(error, kErrorSuccess);
    EXPECT_EQ(CloseHandle(on_second), kTrue);
  }
  EXPECT_EQ(CloseHandle(on_first), kTrue);
}

TEST(FileMappingTest, RefusedCalls) {
  TempMachine temp;
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect;
    DWORD size;
    WinError error;
  } cases[] = {
      {"a file handle", nullptr, PAGE_READWRITE, 16, kErrorInvalidHandle},
      {"execute protection", INVALID_HANDLE_VALUE, 0x40, 16, kErrorInvalidParameter},
      {"zero size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingA(c.file, nullptr, c.protect, 0, c.size, "x"), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  std::string long_name(200, '%');
  DWORD error = 0;
  EXPECT_EQ(Create(long_name.c_str(), error), nullptr);
  EXPECT_EQ(error, kErrorFilenameExcedRange);

  ASSERT_TRUE(temp.machine().fs().RemoveFolder(temp.machine().RunFolder()).ok());
  EXPECT_EQ(Create("VEXAMutexRunning", error), nullptr);
  EXPECT_EQ(error, kErrorFileNotFound);
  EXPECT_EQ(ProcessHandles().OpenCount(), 0u) << "a failed call leaves no handle behind";
}

}  // namespace
}  // namespace plat
