// A staged file held to its manifest entry, on a temporary machine: the cases a download host
// cannot show through a whole run (an installed file that became newer after the list was made,
// a data file without a version record, the file's name in another letter case).
#include "channel/update/entry_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_machine.h"
#include "platform/testing/version_note_file.h"

namespace vexaclient {
namespace {

using plat::testing::ElfWithVersion;

constexpr char kSystem[] = "C:\\WINDOWS\\system32\\";

TEST(EntryCheckTest, TheStagedFileMustBeTheEntrysFileAndNewerThanTheInstalledOne) {
  plat::testing::TempMachine temp;
  std::filesystem::create_directory(temp.Host(std::string(kSystem) + "jupdate"));
  struct Case {
    const char* name;      // the entry's file
    const char* reg_flag;
    std::string staged;    // the staged file's bytes
    std::string installed; // "" when nothing is installed
    bool accepted;
  };
  const Case cases[] = {
      {"Old.dll", "n", ElfWithVersion("1, 0, 1, 4", 0, "OLD.DLL"), ElfWithVersion("1, 0, 1, 3"), true},
      {"Old.dll", "n", ElfWithVersion("1, 0, 1, 4", 0, "Old.dll"), "", true},
      // The installed file became as new, or newer, after the list was made.
      {"Old.dll", "n", ElfWithVersion("1, 0, 1, 4", 0, "Old.dll"), ElfWithVersion("1, 0, 1, 4"), false},
      {"Old.dll", "n", ElfWithVersion("1, 0, 1, 4", 0, "Old.dll"), ElfWithVersion("1, 0, 2, 0"), false},
      // A record that names no file.
      {"Old.dll", "n", ElfWithVersion("1, 0, 1, 4"), "", false},
      // A data file has only its signature; a registered one is loaded, so it needs a record.
      {"Readme.txt", "n", "read me", "", true},
      {"Readme.txt", "y", "read me", "", false},
      {"Tool.EXE", "n", "#!/bin/sh\n", "", false},
      // A data file that carries a record is held to it.
      {"Readme.txt", "n", ElfWithVersion("1, 0, 1, 4", 0, "Old.dll"), "", false},
  };
  for (const Case& c : cases) {
    const std::string staged = std::string(kSystem) + "jupdate\\" + c.name;
    const std::string installed = std::string(kSystem) + c.name;
    std::ofstream(temp.Host(staged), std::ios::binary | std::ios::trunc) << c.staged;
    std::filesystem::remove(temp.Host(installed));
    if (!c.installed.empty()) {
      std::ofstream(temp.Host(installed), std::ios::binary) << c.installed;
    }
    CUpdateItem item;
    item.name = c.name;
    item.version = "1.0.1.4";
    item.reg_flag = c.reg_flag;
    const plat::Status held = CheckAgainstEntry(item, staged, installed);
    EXPECT_EQ(held.ok(), c.accepted) << c.name << " " << c.reg_flag << ": " << held.ToString();
    if (!held.ok()) {
      EXPECT_TRUE(held.Is(plat::kErrorInvalidData)) << held.ToString();
      EXPECT_NE(held.context().find(staged), std::string::npos) << held.ToString();
    }
  }
}

}  // namespace
}  // namespace vexaclient
