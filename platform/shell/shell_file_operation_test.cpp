#include "platform/shell/shell_file_operation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

class ShellDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileSystem& fs = temp.machine().fs();
    std::string data = temp.Host("C:\\Data");
    ASSERT_TRUE(fs.CreateFolder(data).ok());
    ASSERT_TRUE(fs.CreateFolder(data + "/SysData").ok());
    ASSERT_TRUE(WriteFileAtomically(fs, data + "/SysData/User.db", "x", 1).ok());
  }

  int Delete(const std::string& path, WORD flags) {
    std::string list = path + std::string(1, '\0');
    SHFILEOPSTRUCTA op;
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = flags;
    return SHFileOperationA(&op);
  }

  testing::TempMachine temp;
};

TEST_F(ShellDeleteTest, DeletesAFolderTreeForGood) {
  EXPECT_EQ(Delete("C:\\data", FOF_SILENT | FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(temp.machine().fs().Stat(temp.root() + "/drive_c/Data").ok());
  auto bin = temp.machine().fs().ListFolder(temp.root() + "/drive_c/RECYCLER");
  ASSERT_TRUE(bin.ok());
  EXPECT_TRUE(bin->empty());
}

TEST_F(ShellDeleteTest, AllowUndoMovesIntoTheRecycleBin) {
  EXPECT_EQ(Delete("C:\\Data\\SysData", FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(temp.machine().fs().Stat(temp.root() + "/drive_c/Data/SysData").ok());
  auto bin = temp.machine().fs().ListFolder(temp.root() + "/drive_c/RECYCLER");
  ASSERT_TRUE(bin.ok());
  ASSERT_EQ(bin->size(), 1u);
}

TEST_F(ShellDeleteTest, RemovesLinksWithoutFollowingThem) {
  FileSystem& fs = temp.machine().fs();
  std::string outside = temp.Host("C:\\Outside");
  ASSERT_TRUE(fs.CreateFolder(outside).ok());
  ASSERT_TRUE(WriteFileAtomically(fs, outside + "/keep.txt", "k", 1).ok());
  ASSERT_EQ(::symlink(outside.c_str(), (temp.Host("C:\\Data") + "/link").c_str()), 0);
  EXPECT_EQ(Delete("C:\\Data", FOF_SILENT | FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(fs.Stat(temp.Host("C:\\Data")).ok());
  EXPECT_TRUE(fs.Stat(outside + "/keep.txt").ok());
}

// Through a link, on drive Z: or into a recycle bin that is a link: the host's own files stay.
TEST_F(ShellDeleteTest, NeverMovesWhatLeadsOutsideTheMachine) {
  FileSystem& fs = temp.machine().fs();
  const std::string outside = testing::MakeTempFolder("outside");
  ASSERT_TRUE(WriteFileAtomically(fs, outside + "/keep.txt", "k", 1).ok());
  ASSERT_TRUE(fs.CreateFolder(outside + "/bin").ok());
  ASSERT_EQ(::symlink(outside.c_str(), (temp.Host("C:\\Data") + "/Linked").c_str()), 0);
  std::string on_drive_z = "Z:" + outside + "/keep.txt";
  for (char& c : on_drive_z) {
    c = c == '/' ? '\\' : c;
  }
  for (WORD undo : {WORD{FOF_ALLOWUNDO}, WORD{0}}) {
    for (const std::string& path : {std::string("C:\\Data\\Linked\\keep.txt"),
                                    std::string("C:\\Data\\Linked"), on_drive_z}) {
      EXPECT_EQ(Delete(path, undo | FOF_SILENT | FOF_NOCONFIRMATION),
                static_cast<int>(kErrorAccessDenied))
          << path;
      EXPECT_TRUE(fs.Stat(outside + "/keep.txt").ok()) << path;
    }
  }
  ASSERT_TRUE(fs.RemoveFolder(temp.Host("C:\\RECYCLER")).ok());
  ASSERT_EQ(::symlink((outside + "/bin").c_str(), temp.Host("C:\\RECYCLER").c_str()), 0);
  EXPECT_EQ(Delete("C:\\Data\\SysData", FOF_ALLOWUNDO | FOF_SILENT),
            static_cast<int>(kErrorAccessDenied));
  EXPECT_TRUE(fs.Stat(temp.Host("C:\\Data\\SysData\\User.db")).ok());
  EXPECT_TRUE(fs.ListFolder(outside + "/bin")->empty());
  testing::RemoveTree(outside);
}

TEST_F(ShellDeleteTest, RefusesMissingPathsAndWildcards) {
  EXPECT_EQ(Delete("C:\\Data\\Nothing", FOF_SILENT), static_cast<int>(kErrorFileNotFound));
  EXPECT_EQ(Delete("C:\\Data\\*", FOF_SILENT), static_cast<int>(kErrorInvalidName));
  EXPECT_EQ(Delete("C:\\", FOF_SILENT), static_cast<int>(kErrorAccessDenied));
  EXPECT_EQ(Delete("C:\\Data\\..", FOF_SILENT), static_cast<int>(kErrorAccessDenied));
  EXPECT_TRUE(temp.machine().fs().Stat(temp.root() + "/drive_c/Data/SysData/User.db").ok());
}

}  // namespace
}  // namespace plat
