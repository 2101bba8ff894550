// The identity library's internal command dispatcher: a caller fills an input record, zeroes an
// output record (command_records.h) and hands both to DispatchCommand, which runs the command on
// a process state and reports everything in the output record. The identity control, its dialogs
// and wizards go through the typed client (service/identity_client.h), which does the filling for
// them.
#pragma once

#include <cstdint>

#include "identity/core/command_records.h"

namespace vexa {

class GlobalState;

// Runs command id of type on the caller's thread. Before the body it makes the common checks, in
// this order:
//   - a command that needs an output record given none, or an input record given none, returns
//     at once and writes nothing;
//   - no global state: -91 "g_GlobalVar为空#" + the command's check number ((2,34) Logout instead
//     answers 0 and changes nothing; (2,35) and (2,38) need no state);
//   - (2,36), (2,37), (2,39) while nobody is logged in: -92 "请先登录".
// Every exception of a body is caught here: CAppIOException -110 and CAppException -111 with their
// messages, anything else -112 "Something unexception". Nothing is thrown out. A type other than
// CMD_USER_MANAGE and CMD_LOGIN, or an id outside its type's list, runs nothing and leaves the
// output record as the caller set it. Messages are cut to the record's message field.
void DispatchCommand(GlobalState& state, std::int32_t type, std::int32_t id, void* input,
                     void* output);

// The number that follows "g_GlobalVar为空#" for a command, or 0 for a command that makes no
// such check (and for unknown ids).
int GlobalStateCheckNumber(std::int32_t type, std::int32_t id);

}  // namespace vexa
