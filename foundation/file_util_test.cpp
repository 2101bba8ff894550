#include "foundation/file_util.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

TEST(FileUtilTest, PathExistsByMode) {
  TempMachine temp;
  std::string file = temp.Host("C:\\WINDOWS\\system32\\VEXALog.txt");
  ASSERT_TRUE(plat::WriteFileAtomically(temp.machine().fs(), file, "x", 1).ok());
  struct Case {
    const char* path;
    char mode;
    bool exists;
  } cases[] = {
      {"C:\\WINDOWS\\system32", 'F', false},
      {"C:\\WINDOWS\\system32", 'D', true},
      {"C:\\WINDOWS\\system32", 'A', true},
      {"c:\\windows\\SYSTEM32\\vexalog.TXT", 'F', true},  // case does not matter, as on Windows
      {"C:\\WINDOWS\\system32\\VEXALog.txt", 'D', true},  // 'D' accepts files too
      {"C:\\WINDOWS\\system32\\missing", 'A', false},
      {"C:\\WINDOWS\\system32\\*", 'A', false},             // no wildcard search
      {"Q:\\", 'A', false},
      {"C:\\", 'D', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathExists(c.path, c.mode), c.exists) << c.path << " " << c.mode;
  }
  EXPECT_FALSE(PathExists(nullptr, 'A'));
}

TEST(FileUtilTest, GetFileLengthOfAnOpenFile) {
  TempMachine temp;
  plat::FileSystem& fs = temp.machine().fs();
  std::string path = temp.Host("C:\\data.bin");
  ASSERT_TRUE(plat::WriteFileAtomically(fs, path, "12345", 5).ok());
  auto file = fs.Open(path, plat::OpenMode::Read);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(GetFileLength(**file), 5);
  ASSERT_TRUE((*file)->Close().ok());
  EXPECT_EQ(GetFileLength(**file), -1);
}

}  // namespace
}  // namespace vexa
