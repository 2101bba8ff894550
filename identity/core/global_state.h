// The identity service's state: g_GlobalVar, the two command objects, the initialisation counter
// and the single-instance flag, in one owner. The process's one instance is IdentityService()
// (service/identity_service.h); tests and benchmarks may make their own. Its initialise and
// uninitialise cores are what ICertAdmin::VEXAInitialize and VEXAUninitialize (and the
// destruction of a CertAdmin object) call, through the client (service/identity_client.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "identity/core/command_records.h"
#include "identity/core/command_set.h"
#include "identity/core/global_var.h"
#include "platform/base/win_types.h"

namespace vexa {

// The identity control's message buffer of the initialise and uninitialise cores; the client
// cuts a longer text to fit it.
constexpr std::size_t kInitMessageBytes = 128;

// Codes of InitializeGlobal.
constexpr int kInitOk = 0;
constexpr int kInitFlagHeld = 1;          // another holder (this process or another) has the flag
constexpr int kInitAlreadyCounted = 11;   // this process's counter is already positive
constexpr int kInitCreateFailed = 2;      // g_GlobalVar or a command object could not be made
constexpr int kInitFailed = 3;            // GlobalVar::Init failed
// Codes of UninitializeGlobal.
constexpr int kUninitOk = 0;
constexpr int kUninitNotInitialized = 1;

// Not thread-safe: the identity service expects one thread at a time. Across processes the
// single-instance flag is the only guard: it is taken before anything is built and kept until
// the state is gone.
class GlobalState {
 public:
  GlobalState() = default;
  GlobalState(const GlobalState&) = delete;
  GlobalState& operator=(const GlobalState&) = delete;
  ~GlobalState();

  // The command objects' makers and the stateless commands, used from the next initialisation
  // on. Requires: not initialised (the sets in use are not replaced).
  void SetCommandSets(CommandSets sets);

  // Takes the single-instance flag, builds g_GlobalVar (GlobalVar::Init) and the command
  // objects. Codes and texts (GBK, in *message):
  //   0 "初始化成功";
  //   1 "已经初始化，不能再次初始化": the flag is held, in this process or another;
  //   11 the same text: this process's counter is positive;
  //   2 "初始化g_GlobalVar不成功": g_GlobalVar or a command object could not be made;
  //   3 GlobalVar::Init's text + ",初始化g_GlobalVar不成功".
  // After 2 or 3 nothing of the state survives and the flag is released. Never throws.
  int InitializeGlobal(std::string* message);
  // 0 "UN初始化成功": the command objects, then g_GlobalVar, are destroyed and the flag released;
  // 1 "尚未初始化或已经UN初始化" when the counter is 0 or less (nothing changes). Never throws.
  int UninitializeGlobal(std::string* message);

  // g_GlobalVar: null when the service is not initialised.
  GlobalVar* GetGlobalVar() { return m_global_var.get(); }
  // The command object of type (CMD_USER_MANAGE or CMD_LOGIN); null when not initialised or for
  // another type.
  CommandSet* GetCommandSet(std::int32_t type);
  const CommandSets& GetCommandSets() const { return m_sets; }
  int InitCount() const { return m_init_count; }

  // For tests: destroys whatever a test left (command objects, g_GlobalVar), releases the flag and
  // zeroes the counter; the command sets stay registered. Call it while the machine the state
  // was built on is still current.
  void ResetForTesting();

 private:
  void DestroyState();

  CommandSets m_sets;
  int m_init_count = 0;
  plat::HANDLE m_mapping = nullptr;
  std::unique_ptr<GlobalVar> m_global_var;
  std::unique_ptr<CommandSet> m_user_manage;
  std::unique_ptr<CommandSet> m_login_commands;
};

}  // namespace vexa
