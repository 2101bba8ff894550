#include "identity/identity_commands.h"

#include "identity/command_records.h"
#include "identity/login_commands.h"
#include "identity/record_fields.h"
#include "identity/user_manage.h"

namespace vexa {
namespace {

// A command that runs nothing leaves the caller's zeroed code, which reads as success; until the
// verification is built, (2,38) answers "not verified" (-1, empty message) instead.
void NothingVerified(void* /*input*/, void* output) {
  SetOutputResult(output, kMessageBytes, -1, "");
}

}  // namespace

CommandSets IdentityCommandSets() {
  CommandSets sets;
  sets.user_manage = MakeUserManage;
  sets.login_commands = MakeLoginCommands;
  sets.free_buffer = FreeBufferCommand;
  sets.verify_signature = NothingVerified;
  return sets;
}

}  // namespace vexa
