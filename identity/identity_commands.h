// The command objects and stateless commands of the login and user-management commands, in the
// form the process state takes them (GlobalState::SetCommandSets).
#pragma once

#include "identity/command_set.h"

namespace vexa {

// UserManage for CMD_USER_MANAGE, LoginCommands for CMD_LOGIN and FreeBuffer. VerifySignature
// is not built yet: until it is, (2,38) answers -1 (not verified) with an empty message.
CommandSets IdentityCommandSets();

}  // namespace vexa
