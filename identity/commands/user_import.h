// The two operations of a restore from a certificate backup: adding the restored user to the
// store under a new login password (replacing a user with the same identifier or name, after
// asking when that user holds a valid certificate), and reading who a certificate names.
#pragma once

#include <string>

#include "foundation/quelvix/cert_object.h"
#include "identity/core/global_var.h"
#include "identity/store/user_record.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

class UserImport {
 public:
  // state outlives the object.
  explicit UserImport(GlobalVar& state);
  virtual ~UserImport() = default;
  UserImport(const UserImport&) = delete;
  UserImport& operator=(const UserImport&) = delete;

  // Adds *record (USERID, USERNAME, CERT, SOFTCERTVALIDFLAG and FLAG set; PRVKEY holding the
  // private key's plain DER) as a new user whose login password is password:
  //   1. an existing live user with the record's USERID, else with its USERNAME, is made current;
  //      when it holds a valid software certificate the question "你已有证书，需要覆盖吗？"
  //      ("提示", Yes/No, No preselected) is asked, and any answer but Yes ends here with false.
  //      When the record's USERID or USERNAME belongs to yet another live user, the result is
  //      false. Nothing is written before this step has passed.
  //   2. The record is completed in memory, so that it is written once and never holds the plain
  //      key on disk: its user number is the one the store gives once the user found in step 1
  //      is purged (a one-user store gives "000001" again), USERNOHASH is the check value under
  //      the password key, PRVKEY the key wrapped under the key-protection key.
  //   3. The record is added, or replaces the user found in step 1 in one write of the store
  //      (User::Replace: the old user stays whole until the new one is stored with its folder;
  //      a replaced logged-in user is logged out), then read back by USERNAME and made current;
  //      *record then holds it.
  //   4. A login session of another user ends (the environment's user key changes), and the
  //      environment's user key becomes the new user's password key.
  // False, with the log line of the failing step, otherwise; the user that was current before is
  // made current again when nothing was written. An empty password is refused (false) before
  // anything changes: the key could not be protected under it. When *record has received a user
  // number the caller deletes that user again; after a replacement it never has, since the user
  // replaced may be gone and the new one is whole (see User::Replace for a write that fails and
  // cannot be read back). Toolkit failures throw.
  bool AddUser(UserRecord* record, const plat::SecretBytes& password);
  // Whether the last AddUser wrote its user in place of another (who is then gone).
  bool last_add_replaced() const { return m_last_add_replaced; }

  // The user a certificate names (ReadCertUserInfo): identifier, name (GBK) and the second and
  // third parts of the serialNumber. False when they cannot be read or do not fit. Requires: the
  // pointers are not null.
  bool GetCertUserInfo(const CertObject& cert, std::string* user_id, std::string* user_name,
                       std::string* second_part, std::string* third_part);

 private:
  // Step 1; false ends AddUser. *replaced_no receives the user to replace ("" for none).
  bool FindUserToReplace(const UserRecord& record, const std::string& previous_user_no,
                         std::string* replaced_no);
  void Restore(const std::string& previous_user_no);

  GlobalVar& m_state;
  bool m_last_add_replaced = false;
};

}  // namespace vexa
