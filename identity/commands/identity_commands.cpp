/*
 * Gathers the makers of the login and user-management command objects and the two stateless
 * commands into the CommandSets that the process state takes.
 */
#include "identity/commands/identity_commands.h"

#include "identity/commands/login_commands.h"
#include "identity/commands/user_manage.h"
#include "identity/commands/verify_signature.h"

namespace vexa {

CommandSets IdentityCommandSets() {
  CommandSets sets;
  sets.user_manage = MakeUserManage;
  sets.login_commands = MakeLoginCommands;
  sets.free_buffer = FreeBufferCommand;
  sets.verify_signature = VerifySignatureCommand;
  return sets;
}

}  // namespace vexa
