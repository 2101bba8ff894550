// The command objects and stateless commands of the login and user-management commands, in the
// form the process state takes them (GlobalState::SetCommandSets).
#pragma once

#include "identity/core/command_set.h"

namespace vexa {

// UserManage for CMD_USER_MANAGE, LoginCommands for CMD_LOGIN, FreeBuffer and VerifySignature.
CommandSets IdentityCommandSets();

}  // namespace vexa
