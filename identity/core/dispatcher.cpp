// The dispatcher's table of commands (check number, message width, required records, login) and
// the one guard through which every command body runs.
#include "identity/core/dispatcher.h"

#include <cstring>

#include "foundation/text_util.h"
#include "identity/core/global_state.h"
#include "identity/core/record_fields.h"
#include "identity/store/call_guard.h"

namespace vexa {
namespace {

// With Required, a null input record makes DispatchCommand return at once and write nothing.
enum class Input { None, Required };
enum class Login { Any, Required };
// Commands that need no global state run through CommandSets' functions.
enum class Runner { Set, FreeBuffer, VerifySignature };

// One row per (type, id) pair. FindCommand returns the first row that matches, so a duplicated
// pair would hide every later row for that pair.
struct CommandInfo {
  std::int32_t type;
  std::int32_t id;
  int check_number;  // after "g_GlobalVar为空#"; 0: no such check
  // The width SetOutputResult uses for the message; it must equal the width of the output record's
  // message field (257 for (1,9), (2,36) and (2,39)). It is 0 for FreeBuffer, which has no output.
  std::size_t message_bytes;
  Input input;
  Login login;
  Runner runner;
};

constexpr CommandInfo kCommands[] = {
    {CMD_USER_MANAGE, kCmdDeleteUser, 13, kMessageBytes, Input::Required, Login::Any, Runner::Set},
    {CMD_USER_MANAGE, kCmdGetCurrentUser, 8, kMessageBytes, Input::None, Login::Any, Runner::Set},
    {CMD_USER_MANAGE, kCmdSetCurrentUser, 9, kMessageBytes, Input::Required, Login::Any,
     Runner::Set},
    {CMD_USER_MANAGE, kCmdGetUserCount, 10, kMessageBytes, Input::None, Login::Any, Runner::Set},
    {CMD_USER_MANAGE, kCmdGetAllUser, 11, kMessageBytes, Input::Required, Login::Any, Runner::Set},
    {CMD_USER_MANAGE, kCmdChangePasswd, 12, kMessageBytes, Input::Required, Login::Any,
     Runner::Set},
    {CMD_USER_MANAGE, kCmdCertImport, 6, kMessageBytes, Input::Required, Login::Any, Runner::Set},
    {CMD_USER_MANAGE, kCmdCertExport, 5, kMessageBytes, Input::Required, Login::Any, Runner::Set},
    {CMD_USER_MANAGE, kCmdCertQuery, 7, kShortMessageBytes, Input::None, Login::Any, Runner::Set},
    {CMD_LOGIN, kCmdLogin, 1, kMessageBytes, Input::Required, Login::Any, Runner::Set},
    {CMD_LOGIN, kCmdLogout, 0, kMessageBytes, Input::None, Login::Any, Runner::Set},
    {CMD_LOGIN, kCmdFreeBuffer, 0, 0, Input::Required, Login::Any, Runner::FreeBuffer},
    {CMD_LOGIN, kCmdCreateLoginUserInfo, 2, kShortMessageBytes, Input::Required, Login::Required,
     Runner::Set},
    {CMD_LOGIN, kCmdSignature, 3, kMessageBytes, Input::Required, Login::Required, Runner::Set},
    {CMD_LOGIN, kCmdVerifySignature, 0, kMessageBytes, Input::Required, Login::Any,
     Runner::VerifySignature},
    {CMD_LOGIN, kCmdGetPublicKey, 4, kShortMessageBytes, Input::None, Login::Required,
     Runner::Set},
};

// Returns null for any pair not in the table, such as (1,33): the login ids exist only under type
// 2.
const CommandInfo* FindCommand(std::int32_t type, std::int32_t id) {
  for (const CommandInfo& info : kCommands) {
    if (info.type == type && info.id == id) {
      return &info;
    }
  }
  return nullptr;
}

void SetCode(void* output, std::int32_t code) {
  std::memcpy(static_cast<char*>(output) + kOutputCodeOffset, &code, sizeof(code));
}

// The body, after the common checks; may throw.
void RunChecked(GlobalState& state, const CommandInfo& info, void* input, void* output) {
  const CommandSets& sets = state.GetCommandSets();
  // FreeBuffer and VerifySignature are chosen before the state lookups, so they run even when
  // there is no global state.
  if (info.runner == Runner::FreeBuffer) {
    if (sets.free_buffer) {
      sets.free_buffer(input, nullptr);
    }
    return;
  }
  if (info.runner == Runner::VerifySignature) {
    if (sets.verify_signature) {
      sets.verify_signature(input, output);
    }
    return;
  }
  GlobalVar* global = state.GetGlobalVar();
  CommandSet* set = state.GetCommandSet(info.type);
  if (global == nullptr || set == nullptr) {
    // A logout without state writes only the code; the message stays as the caller zeroed it.
    if (info.id == kCmdLogout) {
      // Nobody can be logged in without state: logging out is done already.
      SetCode(output, kResultOk);
      return;
    }
    // Example: GetUserCount without state gets kResultNoGlobalState and kNoGlobalStateMessage
    // followed by "10".
    SetOutputResult(output, info.message_bytes, kResultNoGlobalState,
                    kNoGlobalStateMessage + IntToString(info.check_number));
    return;
  }
  // The login check comes after the state check, so missing state reports no state rather than not
  // logged in.
  if (info.login == Login::Required && !global->IsLoggedIn()) {
    SetOutputResult(output, info.message_bytes, kResultNotLoggedIn, kNotLoggedInMessage);
    return;
  }
  set->Run(info.id, input, output);
}

}  // namespace

// Gives 0 both for unknown commands and for commands that have no such check.
int GlobalStateCheckNumber(std::int32_t type, std::int32_t id) {
  const CommandInfo* info = FindCommand(type, id);
  return info != nullptr ? info->check_number : 0;
}

void DispatchCommand(GlobalState& state, std::int32_t type, std::int32_t id, void* input,
                     void* output) {
  const CommandInfo* info = FindCommand(type, id);
  // Unknown commands and missing records return without writing a code, so the output keeps
  // whatever the caller put in it.
  if (info == nullptr) {
    return;
  }
  // FreeBuffer writes no output, so a null output is accepted for it. Its input, the block to
  // free, is still required.
  const bool writes_output = info->runner != Runner::FreeBuffer;
  if ((writes_output && output == nullptr) ||
      (info->input == Input::Required && input == nullptr)) {
    return;
  }
  // No exception may leave the library: the callers are COM methods and message handlers.
  (void)GuardCallReporting(
      [&] {
        // RunChecked writes its own results; this kResultOk only tells the guard that no exception
        // was thrown.
        RunChecked(state, *info, input, output);
        return kResultOk;
      },
      [&](int code, const char* text) noexcept {
        // For FreeBuffer an exception's code and text are dropped, because there is no record to
        // hold them.
        if (writes_output) {
          SetOutputResult(output, info->message_bytes, code, text);
        }
      });
}

}  // namespace vexa
