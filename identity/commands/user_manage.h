// The commands of type CMD_USER_MANAGE: list, select, count and delete local users, change a
// password, restore a user from a certificate backup file, write such a backup and describe the
// current user's certificate. The dispatcher makes the common checks and turns exceptions into
// codes; the bodies here work on the global state they were built for.
#pragma once

#include <cstdint>
#include <memory>

#include "identity/commands/user_import.h"
#include "identity/core/command_records.h"
#include "identity/core/command_set.h"
#include "identity/core/global_var.h"
#include "identity/store/cert_summary.h"

namespace vexa {

class UserManage : public CommandSet {
 public:
  // state outlives the object.
  explicit UserManage(GlobalVar& state);
  ~UserManage() override;

  // Dispatches ids 1 to 9; any other id does nothing.
  void Run(std::int32_t id, void* input, void* output) override;

  // (1,1) Deletes the named user with purge: 0; 1 "用户不存在。"; 2 "删除不成功。". Deleting the
  // logged-in user logs out; deleting another user leaves the current user as it was.
  void DeleteUser(const DeleteUserInput& input, PlainOutput* output);
  // (1,2) The current user's summary: 0; 1 "没有当前用户。".
  void GetCurrentUser(GetCurrentUserOutput* output);
  // (1,3) Makes the user current that the first non-empty of USERNO, USERNAME and USERID names:
  // 0; -1 "传入参数出错。" when all are empty; 1 "设置当前用户出错。".
  void SetCurrentUser(const SetCurrentUserInput& input, PlainOutput* output);
  // (1,4) The number of live users: 0.
  void GetUserCount(GetUserCountOutput* output);
  // (1,5) Fills at most input.capacity summaries of the caller's array, in store order, each with
  // the certificate-valid flag the user would have when made current; the current user does not
  // change. 0; 1 "没有用户或其他未知错误。"; -1 "传入参数出错。" for no array or a negative
  // capacity.
  void GetAllUser(const GetAllUserInput& input, GetAllUserOutput* output);
  // (1,6) Changes the named user's password (both stored fields in one write, or nothing): 0;
  // 1 "无此用户"; 1 "旧密码错误或其他原因,修改不成功。". A user that was current before is
  // current again afterwards.
  void ChangePasswd(const ChangePasswdInput& input, PlainOutput* output);
  // (1,7) Restores a user from a backup file (cert_backup_check.h for the checks and codes 1 to
  // 7, -1 to -3): the new user is added under the new login password (-4 "增加用户出错" when it
  // cannot be, an empty password or a key too large for the store included) and becomes the
  // current user, and the environment takes its certificate and key. It is not logged in.
  void CertImport(const CertImportInput& input, PlainOutput* output);
  // (1,8) User::ExportPkcs12 of the current user to the path (taken whole): its code and text.
  void CertExport(const CertExportInput& input, PlainOutput* output);
  // (1,9) User::QueryCert.
  void CertQuery(CERTSUMMARY* output);

  UserImport& Import() { return *m_import; }

 private:
  GlobalVar& m_state;
  std::unique_ptr<UserImport> m_import;
};

// The maker the global state builds UserManage with.
std::unique_ptr<CommandSet> MakeUserManage(GlobalVar& state);

}  // namespace vexa
