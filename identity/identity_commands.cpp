#include "identity/identity_commands.h"

#include "identity/login_commands.h"
#include "identity/user_manage.h"
#include "identity/verify_signature.h"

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
