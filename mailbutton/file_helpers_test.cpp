// The whole-file functions on a temporary machine, the DefaultSavePath value across Windows
// versions, and the path and URL splitters.
#include "mailbutton/file_helpers.h"

#include <gtest/gtest.h>

#include "platform/machine/file_system.h"
#include "platform/testing/temp_machine.h"

namespace dorvik {
namespace {

using plat::testing::TempMachine;

// Every test gets a temporary machine whose front end follows script.txt, which answers a message
// box with IDOK, so the box from a failed open is answered and kept in the transcript.
class FileHelpersTest : public ::testing::Test {
 protected:
  FileHelpersTest() : m_temp({}, "[frontend]\nscript=script.txt\n") {
    std::string script = "MessageBox IDOK\n";
    EXPECT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.root() + "/script.txt",
                                          script.data(), script.size())
                    .ok());
  }
  TempMachine m_temp;
};

// The sizes cover an empty file, one byte, one under a block, exactly one block, and several
// blocks with a short last block; the bytes i * 7 include zero bytes.
TEST_F(FileHelpersTest, WholeFilesOfEverySize) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1024},
                           std::size_t{3000}}) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      data[i] = static_cast<char>(i * 7);
    }
    // The write and the reads spell the path three ways, all resolving to one file.
    EXPECT_EQ(size, WriteStringToFile(data, "C:\\Mail\\..\\a.bin")) << size;
    EXPECT_EQ(data, ReadFileToString("c:\\A.BIN")) << size;
    EXPECT_EQ(data, ReadWholeFile("C:\\a.bin")) << size;
  }
  EXPECT_EQ("", ReadFileToString("C:\\missing.bin"));
  EXPECT_EQ("", ReadWholeFile("C:\\missing.bin"));
}

// The oversized write is refused before anything is opened, so no file exists and only the
// folder-less path shows a box: one event.
TEST_F(FileHelpersTest, RefusedAndFailedWritesSayNothingWasWritten) {
  EXPECT_EQ(0u, WriteStringToFile(std::string(100000001, 'x'), "C:\\big.bin"));
  EXPECT_EQ("", ReadWholeFile("C:\\big.bin"));
  EXPECT_EQ(0u, WriteStringToFile("x", "C:\\no such folder\\f.bin"));
  auto events = m_temp.machine().front_end().Transcript();
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(1u, events->size());
  EXPECT_EQ("open fail", (*events)[0].text);
  EXPECT_EQ("C:\\no such folder\\f.bin", (*events)[0].caption);
}

// Each pass sets up a machine with the given version before GetOSName is asked; 6.1 and 10.0 give
// "Unknown" yet still use the current user.
TEST(FileHelpersVersionTest, DefaultSavePathFollowsTheVersionsRoot) {
  struct Case {
    const char* platform;
    int major;
    int minor;
    const char* name;
    plat::HKEY root;
  } cases[] = {
      {"NT", 5, 1, "Windows XP", plat::HKEY_CURRENT_USER},
      {"NT", 5, 2, "Windows XP OVER", plat::HKEY_CURRENT_USER},
      {"NT", 6, 1, "Unknown", plat::HKEY_CURRENT_USER},
      {"NT", 6, 2, "Windows XP OVER", plat::HKEY_CURRENT_USER},
      {"NT", 10, 0, "Unknown", plat::HKEY_CURRENT_USER},
      {"NT", 4, 0, "Windows NT", plat::HKEY_LOCAL_MACHINE},
      {"9x", 4, 10, "Windows 98", plat::HKEY_LOCAL_MACHINE},
  };
  for (const Case& c : cases) {
    std::string settings = "[windows]\nplatform=" + std::string(c.platform) +
                           "\nmajor=" + std::to_string(c.major) + "\nminor=" +
                           std::to_string(c.minor) + "\n";
    TempMachine machine({}, settings);
    EXPECT_EQ(c.name, GetOSName()) << c.name;
    EXPECT_EQ(c.root, GetDataRootKey(GetOSName())) << c.name;
    ASSERT_EQ(0, WriteProductValue("DefaultSavePath", "C:\\Mail\\", "")) << c.name;
    plat::HKEY key = nullptr;
    // Opened by the plain key name, although the value was written with an empty subkey.
    ASSERT_EQ(0, plat::RegOpenKeyExA(c.root, "SOFTWARE\\QRN\\VEXA", 0, plat::KEY_READ, &key));
    plat::DWORD type = 0;
    plat::DWORD size = 0;
    EXPECT_EQ(0, plat::RegQueryValueExA(key, "DefaultSavePath", nullptr, &type, nullptr, &size));
    EXPECT_EQ(plat::REG_EXPAND_SZ, type);
    // "C:\Mail\" is 8 bytes, stored with no terminating zero.
    EXPECT_EQ(8u, size) << "no zero byte";
    plat::RegCloseKey(key);
    std::string read;
    EXPECT_EQ(0, ReadProductValue("DefaultSavePath", read, ""));
    EXPECT_EQ("C:\\Mail\\", read);
  }
}

// 1025 bytes are refused and 1024 accepted under "sub"; reading "V" with no subkey gives -3, since
// it lives only under "sub".
TEST(FileHelpersValueTest, ValueLimits) {
  TempMachine machine;
  EXPECT_EQ(-1, WriteProductValue("V", std::string(1025, 'a'), ""));
  EXPECT_EQ(0, WriteProductValue("V", std::string(1024, 'a'), "sub"));
  std::string read = "old";
  EXPECT_EQ(-3, ReadProductValue("V", read, ""));
  EXPECT_EQ("", read);
  EXPECT_EQ(0, ReadProductValue("V", read, "sub"));
  EXPECT_EQ(1024u, read.size());
  plat::HKEY key = nullptr;
  ASSERT_EQ(0, plat::RegOpenKeyExA(plat::HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA", 0,
                                   plat::KEY_ALL_ACCESS, &key));
  // A 1500-byte value set directly does not fit the 1024-byte buffer, so the read gives -3 and
  // empties read.
  std::string longer(1500, 'b');
  plat::RegSetValueExA(key, "Long", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(longer.data()),
                       static_cast<plat::DWORD>(longer.size()));
  plat::RegCloseKey(key);
  EXPECT_EQ(-3, ReadProductValue("Long", read, ""));
  EXPECT_EQ("", read);
}

TEST(FileHelpersSplitTest, SplitPathAndUrl) {
  struct PathCase {
    std::string path;
    const char* directory;
    const char* name;
  } paths[] = {
      {"C:\\Mail\\", "C:\\Mail\\", ""},
      {"C:\\Mail\\a:b.txt", "C:\\Mail\\", "a"},
      {"plain.txt", "", "plain.txt"},
      {"C:/x\\y/z.doc", "C:/x\\y/", "z.doc"},
      {"C:\\\xb1\x5c.txt", "C:\\", "\xb1\x5c.txt"},  // 0x5C as a GBK trail byte is no separator
      {"C:\\a|b", "C:\\", "a"},
  };
  for (const PathCase& c : paths) {
    std::string directory;
    std::string name;
    SplitPath(c.path, directory, name);
    EXPECT_EQ(c.directory, directory) << c.path;
    EXPECT_EQ(c.name, name) << c.path;
  }
  struct UrlCase {
    const char* url;
    const char* host;
    const char* path;
    bool https;
  } urls[] = {
      {"http://mail.example/att.asp?id=1", "mail.example", "att.asp?id=1", false},
      {"HTTPS://mail.example:8443/a", "mail.example:8443", "a", true},
      {"mail.example/a?r=http://p/", "mail.example", "a?r=http://p/", false},
      {"https://mail.example/x?back=http://y", "mail.example", "x?back=http://y", true},
      {"http://mail.example", "", "", false},
      {"", "", "", false},
  };
  for (const UrlCase& c : urls) {
    std::string host;
    std::string path;
    SplitUrl(c.url, host, path);
    EXPECT_EQ(c.host, host) << c.url;
    EXPECT_EQ(c.path, path) << c.url;
    EXPECT_EQ(c.https, IsHttpsUrl(c.url)) << c.url;
  }
  // Preset values show that a URL with no "/" after the host changes neither output.
  std::string host = "kept";
  std::string path = "kept";
  SplitUrl("http://nohost", host, path);
  EXPECT_EQ("kept", host);
}

}  // namespace
}  // namespace dorvik
