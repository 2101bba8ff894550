// The identity library's internal command dispatcher: the COM methods, the certificate dialogs
// and the wizards fill an input record, zero an output record (command_records.h) and hand both
// to DispatchCommand, which runs the command on the process's state and reports everything in
// the output record. Beside it, the call functions the wizards and the identity control use.
#pragma once

#include <cstdint>
#include <string>

#include "identity/command_records.h"
#include "platform/base/secret_bytes.h"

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
void DispatchCommand(std::int32_t type, std::int32_t id, void* input, void* output);
// The same on a given state (tests use their own).
void DispatchCommand(GlobalState& state, std::int32_t type, std::int32_t id, void* input,
                     void* output);

// The number that follows "g_GlobalVar为空#" for a command, or 0 for a command that makes no
// such check (and for unknown ids).
int GlobalStateCheckNumber(std::int32_t type, std::int32_t id);

// Restores a user from a backup file through (1,7): fills the record (the name cut to 64 bytes at
// a GBK character boundary, each password to exactly 16 bytes), dispatches, wipes the record and
// returns the command's code; when it is not 0, *message (may be null) gets the command's text.
// A path that does not fit the record's field (259 bytes) is refused with -1
// "打开文件出错,请检查文件路径" and nothing runs: a shortened path would name another file.
int RunCertImport(const std::string& path, const std::string& user_name,
                  const plat::SecretBytes& backup_password, const plat::SecretBytes& new_password,
                  std::string* message);
// Writes the current user's backup through (1,8), as RunCertImport; a path that does not fit is
// refused with -1 "创建文件出错,请检查文件路径".
int RunCertExport(const std::string& path, const plat::SecretBytes& password,
                  std::string* message);
// The current user's USERNAME: 0, or -1 with "用户信息获取失败" in *message when there is no live
// current user, no global state included. Dispatches nothing. Either pointer may be null.
int GetCurrentUserName(std::string* name, std::string* message);

}  // namespace vexa
