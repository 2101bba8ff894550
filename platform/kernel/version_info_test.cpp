#include "platform/kernel/version_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/testing/temp_machine.h"
#include "platform/testing/version_note_file.h"

namespace {

using plat::testing::TempMachine;

using plat::testing::ElfWithNotes;

std::string Note(const std::string& owner, std::uint32_t type, const std::string& desc,
                 bool little) {
  return plat::testing::ElfNote(owner, type, desc, little);
}

void Put(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::string ProductVersion(const char* windows_path) {
  plat::DWORD handle = 1;
  const plat::DWORD size = plat::GetFileVersionInfoSizeA(windows_path, &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) {
    return "<none>";
  }
  std::string block(size, '\0');
  EXPECT_TRUE(plat::GetFileVersionInfoA(windows_path, 0, size, block.data()));
  void* pairs = nullptr;
  plat::UINT length = 0;
  if (!plat::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pairs, &length)) {
    return "<no translation>";
  }
  const auto* words = static_cast<const plat::WORD*>(pairs);
  char query[64];
  std::snprintf(query, sizeof(query), "\\StringFileInfo\\%04x%04x\\ProductVersion", words[0],
                words[1]);
  void* value = nullptr;
  if (!plat::VerQueryValueA(block.data(), query, &value, &length)) {
    return "<no value>";
  }
  EXPECT_EQ(length, std::strlen(static_cast<const char*>(value)) + 1);
  return static_cast<const char*>(value);
}

TEST(VersionInfoTest, ReadsTheVersionNoteOfElfFiles) {
  TempMachine machine;
  const std::string text = plat::FormatVersionNote(
      "080403a8", {{"FileVersion", "2, 0, 0, 0"}, {"ProductVersion", "1, 0, 1, 3"}});
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"64-bit little endian",
       ElfWithNotes(Note("GNU", 3, "build-id", true) + Note("VEXA", 1, text, true), true, true),
       "1, 0, 1, 3"},
      {"32-bit big endian", ElfWithNotes(Note("VEXA", 1, text, false), false, false),
       "1, 0, 1, 3"},
      {"another owner's note", ElfWithNotes(Note("VEXB", 1, text, true), true, true), "<none>"},
      {"no translation",
       ElfWithNotes(Note("VEXA", 1, "StringFileInfo\\080403a8\\ProductVersion=1\n", true), true,
                    true),
       "<no translation>"},
      {"no ProductVersion",
       ElfWithNotes(Note("VEXA", 1, plat::FormatVersionNote("080403a8", {{"FileVersion", "1"}}), true),
                    true, true),
       "<no value>"},
      {"note length past the segment",
       [&] {
         std::string notes = Note("VEXA", 1, text, true);
         Put(notes, 4, 1u << 20);
         return ElfWithNotes(notes, true, true);
       }(),
       "<none>"},
      {"not ELF", "MZ\x90\x00 a Windows program", "<none>"},
      {"cut inside the header", std::string("\x7f" "ELF\x02\x01", 6), "<none>"},
  };
  for (const Case& c : cases) {
    std::ofstream(machine.Host("C:\\WINDOWS\\system32\\probe.dll"), std::ios::binary | std::ios::trunc)
        << c.bytes;
    EXPECT_EQ(ProductVersion("C:\\WINDOWS\\SYSTEM32\\PROBE.DLL"), c.expected) << c.name;
  }
  EXPECT_EQ(ProductVersion("C:\\WINDOWS\\system32\\missing.dll"), "<none>");
}

TEST(VersionInfoTest, RefusesASmallBuffer) {
  TempMachine machine;
  std::ofstream(machine.Host("C:\\a.dll"), std::ios::binary)
      << ElfWithNotes(Note("VEXA", 1, plat::FormatVersionNote("040904b0", {{"ProductVersion", "3"}}), true),
                      true, true);
  const plat::DWORD size = plat::GetFileVersionInfoSizeA("C:\\a.dll", nullptr);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  EXPECT_FALSE(plat::GetFileVersionInfoA("C:\\a.dll", 0, size - 1, block.data()));
  EXPECT_TRUE(plat::GetFileVersionInfoA("C:\\a.dll", 0, size, block.data()));
  void* value = nullptr;
  plat::UINT length = 0;
  EXPECT_FALSE(plat::VerQueryValueA(block.data(), "\\StringFileInfo\\080403a8\\ProductVersion",
                                    &value, &length));
  EXPECT_TRUE(plat::VerQueryValueA(block.data(), "\\stringfileinfo\\040904B0\\productversion",
                                   &value, &length));
}

}  // namespace
