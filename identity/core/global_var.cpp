// Building the identity service's state: the install check and first-run install, the Global Key
// and the store key derived from it, and the parts the commands work on.
#include "identity/core/global_var.h"

#include <cstring>

#include "foundation/install_path.h"
#include "foundation/os_name.h"
#include "foundation/quelvix/digest.h"
#include "foundation/quelvix/toolkit_settings.h"
#include "foundation/store/record_file.h"
#include "foundation/write_log.h"
#include "identity/core/command_records.h"
#include "identity/core/global_key.h"
#include "identity/core/identity_settings.h"
#include "identity/store/call_guard.h"
#include "identity/store/user_store.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry_api.h"

namespace vexa {
namespace {

constexpr char kInstallPathValue[] = "Install Path";
constexpr char kGlobalKeyValue[] = "Global Key";
constexpr std::size_t kGlobalKeyBufferBytes = 128;
// The longest file the data folder holds, after the install path: a user's configuration
// store's mirror. Every store path must stay below the record file's limit.
constexpr char kLongestStoreTail[] = "\\SysData\\000000\\ConfigLocal.db~";

constexpr char kAlreadyInstalled[] = "系统已存在";
constexpr char kFolderFailed[] = "创建或修复目录出错";
constexpr char kRegistryFailed[] = "信息写入注册表出错";
constexpr char kPartsFailed[] = "对象赋值出错";

bool ValueExists(plat::HKEY key, const char* name) {
  plat::DWORD size = 0;
  return plat::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) ==
         plat::ERROR_SUCCESS;
}

// Writes a new Global Key unless one is there: stores made under an existing key can only be
// read with it, even when Install Path was lost.
bool EnsureGlobalKey(plat::HKEY key) {
  if (ValueExists(key, kGlobalKeyValue)) {
    WriteLog("[GlobalVar CheckInstall]Global Key exists and is kept");
    return true;
  }
  plat::Result<plat::SecretBytes> made =
      MakeGlobalKey(plat::CurrentMachine().random(), GlobalKeySuffix());
  if (!made.ok()) {
    WriteLog("[GlobalVar CheckInstall]no random numbers for the Global Key: " +
             made.status().ToString());
    return false;
  }
  plat::SecretBytes value = *made;
  value.push_back(0);
  return plat::RegSetValueExA(key, kGlobalKeyValue, 0, plat::REG_SZ, value.data(),
                              static_cast<plat::DWORD>(value.size())) == plat::ERROR_SUCCESS;
}

}  // namespace

GlobalVar::GlobalVar() : m_os_name(GetOSName()) {}

GlobalVar::~GlobalVar() {
  // The user store borrows the cipher, the PSE and the clock, so it goes first.
  m_pUser.reset();
  if (m_security != nullptr) {
    m_security->store_cipher.reset();
    m_security->pse.reset();
  }
  m_security.reset();
  m_install_path.clear();
  m_logged_in = false;
  m_server_clock.reset();
  m_server_settings.reset();
}

int GlobalVar::Init(std::string* message) {
  // A toolkit exception fails the initialisation like any other failure, with its text.
  const int code = GuardCall(
      [&] {
        m_install_path.clear();
        int installed = CheckInstall(message);
        if (installed != 0 && installed != 10) {
          return -1;
        }
        if (!CreateParts()) {
          *message = kPartsFailed;
          return -1;
        }
        m_initialized = true;
        return 0;
      },
      message);
  return code == 0 ? 0 : -1;
}

int GlobalVar::CheckInstall(std::string* message) {
  // Read up to the registry's 255 characters: a long registered path must not pass for a new
  // install, which would move the data folder.
  std::string path = GetInstallPath(m_os_name, "INSTALL", false, kInstallPathBufferBytes - 1);
  const bool new_install = path.empty();
  if (new_install) {
    path = GetInstallPath(m_os_name, "INSTALL", true, kInstallPathBufferBytes - 1);
  } else {
    *message = kAlreadyInstalled;
  }
  m_install_path = path;
  if (path.empty() || path.size() + sizeof(kLongestStoreTail) - 1 >= RecordFile::kMaxPathChars ||
      MakeDirTree(path) == 0) {
    *message = kFolderFailed;
    return -1;
  }
  if (!new_install) {
    return 10;
  }

  plat::HKEY key = nullptr;
  bool failed = false;
  if (plat::RegCreateKeyExA(GetDataRootKey(m_os_name), kProductKey, 0, nullptr,
                            plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != plat::ERROR_SUCCESS) {
    failed = true;
  } else {
    // Install Path only once the Global Key is in place: an install path without a key would
    // make every later start fail.
    if (!EnsureGlobalKey(key)) {
      failed = true;
    } else if (plat::RegSetValueExA(key, kInstallPathValue, 0, plat::REG_SZ,
                                    reinterpret_cast<const plat::BYTE*>(path.c_str()),
                                    static_cast<plat::DWORD>(path.size() + 1)) !=
               plat::ERROR_SUCCESS) {
      failed = true;
    }
    if (plat::RegCloseKey(key) != plat::ERROR_SUCCESS) {
      failed = true;
    }
  }
  if (failed) {
    *message = kRegistryFailed;
    return -1;
  }
  return 0;
}

bool GlobalVar::ReadGlobalKey() {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(GetDataRootKey(m_os_name), kProductKey, 0, plat::KEY_READ, &key) !=
      plat::ERROR_SUCCESS) {
    return false;
  }
  plat::SecretBytes buffer(kGlobalKeyBufferBytes, 0);
  plat::DWORD size = static_cast<plat::DWORD>(buffer.size());
  plat::LSTATUS read =
      plat::RegQueryValueExA(key, kGlobalKeyValue, nullptr, nullptr, buffer.data(), &size);
  plat::RegCloseKey(key);
  if (read != plat::ERROR_SUCCESS) {
    return false;
  }
  // The text ends at its first NUL or at the bytes the value holds, never past them.
  std::size_t length = strnlen(reinterpret_cast<const char*>(buffer.data()), size);
  m_security->global_key.assign(buffer.begin(), buffer.begin() + length);
  return true;
}

bool GlobalVar::CreateParts() {
  m_security = std::make_unique<SecurityParts>();
  m_logged_in = false;
  m_server_clock = std::make_unique<ServerClock>();
  m_server_settings = std::make_unique<ServerSettings>();
  m_server_settings->host = ServerHost();
  m_server_settings->port = "80";
  m_server_settings->https = m_server_settings->port == "443";

  if (!ReadGlobalKey()) {
    return false;
  }
  std::string constant = StoreConstant();
  plat::SecretBytes data(constant.begin(), constant.end());
  plat::SecretBytes store_key = HmacMd5(m_security->global_key, data);
  plat::SecretBytes sha1 = HmacSha1(m_security->global_key, data);
  store_key.insert(store_key.end(), sha1.begin(), sha1.end());

  m_security->store_cipher = std::make_unique<CipherObject>(CIPHER_DES, store_key);
  if (m_security->store_cipher->SetIv(CipherIv()) != 1 || !m_security->store_cipher->HasKey()) {
    return false;
  }
  m_security->pse = std::make_unique<PSE>(std::string());
  m_security->pse->m_strSeed = store_key;

  UserStoreContext context;
  context.machine = &plat::CurrentMachine();
  context.install_path = m_install_path;
  context.store_cipher = m_security->store_cipher.get();
  context.pse = m_security->pse.get();
  context.server_clock = m_server_clock.get();
  context.user_key_label = UserKeyLabel();
  context.on_logout = [this]() { m_logged_in = false; };
  m_pUser = std::make_unique<User>(context);
  m_logged_in = false;
  return true;
}

void GlobalVar::SetLoggedIn(const std::string& user_no) {
  m_pUser->SetLoggedInUser(user_no);
  m_logged_in = true;
}

void GlobalVar::SetLoggedOut() {
  m_logged_in = false;
  if (m_pUser != nullptr) {
    m_pUser->EndLogin();
  }
}

}  // namespace vexa
