// The login dialog: the person picks or types a local user name and types the login password.
// The identity control fills it with the local users and the name the page proposed, runs it
// modally and hands the result to the Login command.
#pragma once

#include <string>

#include "foundation/string_list.h"
#include "platform/base/secret_bytes.h"
#include "platform/ui/dialog.h"

namespace vexa {

// Shown in the name field when no name was proposed; never taken for a name.
constexpr char kLoginNamePlaceholder[] = "请在此输入您的姓名";
// Longest name in bytes: the width of a stored user name.
constexpr int kLoginNameMaxBytes = 64;
// Longest password in bytes: stored keys were derived from at most 16 password bytes.
constexpr int kLoginPasswordMaxBytes = 16;

class CLoginDlg : public plat::Dialog {
 public:
  // parent: the owner window, or nullptr (the identity control opens it without one).
  explicit CLoginDlg(plat::Window* parent = nullptr);

  // The proposed name (GBK, blanks allowed: they are trimmed) and the names to offer, copied.
  // Requires: called before DoModal.
  void SetUsers(const std::string& proposed_name, const StringList& names);

  // After DoModal answered IDOK: the name trimmed of blanks at both ends (stored names carry
  // none, so blanks typed by mistake must not make the login fail), and the password.
  const std::string& user_name() const { return m_name; }
  const plat::SecretBytes& password() const { return m_password; }

 protected:
  plat::BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  // Stays open, with the focus where the person must act, while the name or the password is
  // missing; the password message is "请输入登录密码" under "用户登录".
  void OnOK() override;

 private:
  std::string m_name;
  plat::SecretBytes m_password;
  int m_show_my_name = 1;
  StringList m_users;
  std::string m_proposed_name;
};

}  // namespace vexa
