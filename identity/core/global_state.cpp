// The initialise and uninitialise cores of a state, and the single-instance flag they take and
// release.
#include "identity/core/global_state.h"

#include "foundation/running_flag.h"
#include "foundation/write_log.h"
#include "identity/core/command_records.h"

namespace vexa {
namespace {

constexpr char kFlagName[] = "VEXA Is Running";
constexpr char kInitOkMessage[] = "初始化成功";
constexpr char kAlreadyInitialized[] = "已经初始化，不能再次初始化";
constexpr char kCreateFailed[] = "初始化g_GlobalVar不成功";
constexpr char kInitFailedSuffix[] = ",初始化g_GlobalVar不成功";
constexpr char kUninitOkMessage[] = "UN初始化成功";
constexpr char kNotInitialized[] = "尚未初始化或已经UN初始化";

std::unique_ptr<CommandSet> MakeSet(const CommandSetMaker& maker, GlobalVar& state) {
  if (!maker) {
    return nullptr;
  }
  return maker(state);
}

}  // namespace

GlobalState::~GlobalState() { DestroyState(); }

void GlobalState::SetCommandSets(CommandSets sets) { m_sets = std::move(sets); }

int GlobalState::InitializeGlobal(std::string* message) {
  std::string ignored;
  std::string& text = message != nullptr ? *message : ignored;
  plat::HANDLE taken = nullptr;
  if (SetRunningFlag(kFlagName, true, &taken) == plat::kFalse) {
    text = kAlreadyInitialized;
    return kInitFlagHeld;
  }
  // A flag that could not be made at all comes back as null; never let it replace the handle
  // this process holds, or the flag could never be released.
  if (m_mapping == nullptr) {
    m_mapping = taken;
  }
  if (m_init_count > 0) {
    text = kAlreadyInitialized;
    return kInitAlreadyCounted;
  }

  auto fail = [&](int code, const std::string& why) {
    DestroyState();
    SetRunningFlag(kFlagName, false, &m_mapping);
    text = why;
    return code;
  };

  // Without the command objects' makers the service could never run a command: fail before
  // anything is installed.
  if (!m_sets.user_manage || !m_sets.login_commands) {
    WriteLog("[InitializeGlobal]no command objects are registered");
    return fail(kInitCreateFailed, kCreateFailed);
  }
  try {
    if (m_global_var == nullptr) {
      m_global_var = std::make_unique<GlobalVar>();
    }
  } catch (...) {
    return fail(kInitCreateFailed, kCreateFailed);
  }

  std::string init_message;
  if (m_global_var->Init(&init_message) != 0) {
    return fail(kInitFailed, init_message + kInitFailedSuffix);
  }

  try {
    m_user_manage = MakeSet(m_sets.user_manage, *m_global_var);
    m_login_commands = MakeSet(m_sets.login_commands, *m_global_var);
  } catch (...) {
    m_user_manage.reset();
    m_login_commands.reset();
  }
  if (m_user_manage == nullptr || m_login_commands == nullptr) {
    WriteLog("[InitializeGlobal]the command objects could not be made");
    return fail(kInitCreateFailed, kCreateFailed);
  }

  text = kInitOkMessage;
  ++m_init_count;
  return kInitOk;
}

int GlobalState::UninitializeGlobal(std::string* message) {
  std::string ignored;
  std::string& text = message != nullptr ? *message : ignored;
  if (m_init_count <= 0) {
    text = kNotInitialized;
    return kUninitNotInitialized;
  }
  DestroyState();
  --m_init_count;
  text = kUninitOkMessage;
  SetRunningFlag(kFlagName, false, &m_mapping);
  return kUninitOk;
}

CommandSet* GlobalState::GetCommandSet(std::int32_t type) {
  if (type == CMD_USER_MANAGE) {
    return m_user_manage.get();
  }
  if (type == CMD_LOGIN) {
    return m_login_commands.get();
  }
  return nullptr;
}

void GlobalState::ResetForTesting() {
  DestroyState();
  SetRunningFlag(kFlagName, false, &m_mapping);
  m_init_count = 0;
}

void GlobalState::DestroyState() {
  // The command objects go before the state they work on.
  m_user_manage.reset();
  m_login_commands.reset();
  m_global_var.reset();
}

}  // namespace vexa
