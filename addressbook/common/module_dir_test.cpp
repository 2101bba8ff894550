// GetModuleDir from inside real library files: one library built from the common code is
// copied to two folders of a temporary machine and loaded twice; each copy names its own
// folder and keeps its first answer.
#include "addressbook/common/module_dir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/temp_machine.h"

namespace addressbook {
namespace {

using ProbeFunction = const char* (*)();

class LoadedProbe {
 public:
  explicit LoadedProbe(const std::string& host_path)
      : m_handle(dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(nullptr, m_handle) << dlerror();
    if (m_handle != nullptr) {
      m_probe = reinterpret_cast<ProbeFunction>(dlsym(m_handle, "ProbeModuleDir"));
    }
    EXPECT_NE(nullptr, m_probe);
  }
  ~LoadedProbe() {
    if (m_handle != nullptr) {
      dlclose(m_handle);
    }
  }
  LoadedProbe(const LoadedProbe&) = delete;
  LoadedProbe& operator=(const LoadedProbe&) = delete;

  std::string Ask() { return m_probe != nullptr ? m_probe() : "(not loaded)"; }

 private:
  void* m_handle = nullptr;
  ProbeFunction m_probe = nullptr;
};

// Copies the probe library onto the machine as drive_c_relative (UTF-8, "/" separated).
std::string Install(const plat::testing::TempMachine& machine, const std::string& drive_c_relative) {
  std::filesystem::path target = machine.root() + "/drive_c/" + drive_c_relative;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(MODULE_DIR_PROBE_FILE, target);
  return target.string();
}

TEST(ModuleDirTest, EachLibraryNamesItsOwnFolderAndKeepsIt) {
  plat::testing::TempMachine machine;
  // Host names are UTF-8; the answers are GBK. "乗" is 0x81 0x5C in GBK: its trail byte is a
  // backslash, which must not be taken for the last separator.
  LoadedProbe first(Install(machine, u8"Program Files/QRN/数据/VEXAAddress.dll"));
  LoadedProbe second(Install(machine, u8"WINDOWS/system32/Tiv乗.dll"));
  EXPECT_EQ("C:\\Program Files\\QRN\\数据\\", first.Ask());
  EXPECT_EQ("C:\\WINDOWS\\system32\\", second.Ask());

  // Another machine made current changes nothing: both answers were kept.
  plat::testing::TempMachine other;
  EXPECT_EQ("C:\\Program Files\\QRN\\数据\\", first.Ask());
  EXPECT_EQ("C:\\WINDOWS\\system32\\", second.Ask());
}

TEST(ModuleDirTest, FilesOutsideDriveCAreOnDriveZ) {
  plat::testing::TempMachine machine;
  LoadedProbe built(MODULE_DIR_PROBE_FILE);
  std::string folder = std::filesystem::path(MODULE_DIR_PROBE_FILE).parent_path().string();
  std::string expected = "Z:" + folder + "/";
  for (char& c : expected) {
    c = c == '/' ? '\\' : c;
  }
  EXPECT_EQ(expected, built.Ask());
  EXPECT_EQ("", detail::ModuleDirOf(nullptr));
}

}  // namespace
}  // namespace addressbook
