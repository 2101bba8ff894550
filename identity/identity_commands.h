// The command objects and stateless commands of the login and user-management commands, in the
// form the process state takes them (GlobalState::SetCommandSets).
#pragma once

#include "identity/command_set.h"
#include "identity/global_state.h"

namespace vexa {

// UserManage for CMD_USER_MANAGE, LoginCommands for CMD_LOGIN, FreeBuffer and VerifySignature.
CommandSets IdentityCommandSets();

// The process's state (TheGlobalState()) with IdentityCommandSets() registered, on the first
// call, before anything initialises it: the one entry through which the service's classes and
// programs reach the service. Tests that register other sets on TheGlobalState() must not call
// it; tests of the real commands use a GlobalState of their own.
GlobalState& IdentityService();

}  // namespace vexa
