// The interface between the dispatcher and the command objects: each command type is one
// CommandSet object that lives from a successful initialisation to the uninitialisation, built
// by a maker that the command files hand to the process state (global_state.h). The dispatcher
// makes the common checks and turns exceptions into codes; a set runs only command bodies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vexa {

class GlobalVar;

// One command type's commands: UserManage for CMD_USER_MANAGE, LoginCommands for CMD_LOGIN.
class CommandSet {
 public:
  CommandSet() = default;
  CommandSet(const CommandSet&) = delete;
  CommandSet& operator=(const CommandSet&) = delete;
  virtual ~CommandSet() = default;

  // Runs the body of command id of this set's type, writing its results into output.
  // When Run is called the dispatcher has already made the common checks: the global state
  // exists (the GlobalVar given to the maker), the logged-in flag is set for (2,36), (2,37) and
  // (2,39), the output record is not null and neither is the input record of a command that takes
  // one (null for the commands without input). The output record is as the caller set it (zeroed).
  // Run may throw: the dispatcher turns CAppIOException into -110, CAppException into -111 and
  // anything else into -112, each with its message. Ids (2,35) and (2,38) never reach Run; they
  // run through CommandSets::free_buffer and CommandSets::verify_signature.
  virtual void Run(std::int32_t id, void* input, void* output) = 0;
};

// Builds a set for the global state it will work on; the state outlives the set. A maker that
// throws or gives null fails the initialisation (code 2).
using CommandSetMaker = std::function<std::unique_ptr<CommandSet>(GlobalVar& state)>;
// A command body that needs no global state: (input, output) as for CommandSet::Run.
using StatelessCommand = std::function<void(void* input, void* output)>;

// What the command files provide. Empty makers or functions leave their commands unavailable:
// an initialisation without both makers fails with code 2, and a missing stateless function runs
// nothing.
struct CommandSets {
  CommandSetMaker user_manage;     // CMD_USER_MANAGE, ids 1 to 9
  CommandSetMaker login_commands;  // CMD_LOGIN, ids 33, 34, 36, 37, 39
  // (2,35) FreeBuffer and (2,38) VerifySignature, with or without global state. The input of
  // free_buffer is the block itself (never null when called) and its output is null.
  StatelessCommand free_buffer;
  StatelessCommand verify_signature;
};

}  // namespace vexa
