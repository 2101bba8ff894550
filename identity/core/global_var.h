// GlobalVar: all state of the identity service in one object (the process holds one, g_GlobalVar,
// owned by GlobalState in global_state.h). Building it installs the data folder and the product's
// registry values on a first run, derives the store key from the registry's Global Key and opens
// the user store; the commands work on it through the accessors below.
#pragma once

#include <memory>
#include <string>

#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/pse.h"
#include "foundation/server_clock.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

class User;

// The server settings the service keeps; nothing in the identity service reads them.
struct ServerSettings {
  std::string host;       // the server_host setting
  std::string port;       // "80"
  std::string third;      // empty
  bool https = false;     // exactly when port is "443"
};

// Not thread-safe: the identity service is used by one thread at a time (the hub's apartment
// thread). Works on the machine that is current when it is built, which must outlive it.
class GlobalVar {
 public:
  // Every part empty, flags 0, the OS name from GetOSName.
  GlobalVar();
  // Frees the User store (it borrows the cipher, the PSE and the clock), then the store cipher,
  // the PSE, the security parts, the install path, the logged-in state, the server clock and the
  // server settings. Writes nothing.
  ~GlobalVar();
  GlobalVar(const GlobalVar&) = delete;
  GlobalVar& operator=(const GlobalVar&) = delete;

  // CheckInstall, then CreateParts, then marks the object initialised. 0 ok; -1 with the reason
  // (GBK) in *message: CheckInstall's text, "对象赋值出错" when CreateParts fails, or the message
  // of a CAppException the toolkit raised. Every exception ends here (a non-toolkit one with
  // "Something unexception"). Requires: message != nullptr.
  int Init(std::string* message);
  // Finds or installs the data folder. 0 installed now (folders made, Global Key and Install Path
  // written), 10 already installed (*message "系统已存在"; folders repaired, registry untouched),
  // -1 with "创建或修复目录出错" (no install path, a path too long for the user store, or a folder
  // that cannot be made) or "信息写入注册表出错". A Global Key already in the registry is kept;
  // Install Path is written only after the Global Key is in place.
  int CheckInstall(std::string* message);
  // Builds the security parts from the registry's Global Key, the server clock, the server
  // settings and the user store. False when the Global Key cannot be read; exceptions of the
  // toolkit and the store pass through. Requires: the install path is set (CheckInstall).
  bool CreateParts();
  // Reads the registry's Global Key into the security parts; false when the key or the value
  // cannot be read (missing, or longer than 127 bytes).
  bool ReadGlobalKey();

  const std::string& OsName() const { return m_os_name; }
  // The data folder (a Windows path without trailing separator); "" before CheckInstall.
  const std::string& InstallPath() const { return m_install_path; }
  bool IsInitialized() const { return m_initialized; }

  // The parts below exist after a successful CreateParts (always, once Init gave 0).
  // The cipher of every record of User.db and ConfigLocal.db: CIPHER_DES keyed with the store
  // key, IV from the toolkit settings.
  CipherObject& StoreCipher() { return *m_security->store_cipher; }
  // The personal security environment; m_strSeed holds the 36-byte store key.
  PSE& Pse() { return *m_security->pse; }
  const plat::SecretBytes& StoreKey() const { return m_security->pse->m_strSeed; }
  // The registry's Global Key text (up to its first NUL).
  const plat::SecretBytes& GlobalKey() const { return m_security->global_key; }
  ServerClock& Clock() { return *m_server_clock; }
  const ServerSettings& Servers() const { return *m_server_settings; }
  // The user store (g_GlobalVar->m_pUser).
  User& Users() { return *m_pUser; }

  // The logged-in flag. The logged-in user is remembered by number in the user store
  // (User::GetLoggedInUserNo), so a command can tell whether the current user is the one who
  // proved a password. SetLoggedIn sets the flag and the store's number; call it only once the
  // user's key is installed in the PSE. SetLoggedOut ends the session: flag 0, and the store
  // forgets the number and clears the PSE's user key, key and certificate (User::EndLogin). The
  // store ending the session itself (the logged-in user deleted) clears the flag too.
  bool IsLoggedIn() const { return m_logged_in; }
  void SetLoggedIn(const std::string& user_no);
  void SetLoggedOut();

 private:
  struct SecurityParts {
    std::unique_ptr<CipherObject> store_cipher;
    plat::SecretBytes global_key;
    std::unique_ptr<PSE> pse;
  };

  bool m_logged_in = false;
  std::string m_install_path;
  std::unique_ptr<SecurityParts> m_security;
  std::unique_ptr<ServerSettings> m_server_settings;
  bool m_initialized = false;
  std::unique_ptr<ServerClock> m_server_clock;
  std::unique_ptr<User> m_pUser;
  std::string m_os_name;
};

}  // namespace vexa
