// The explanation dialog shown before the certificate import and export wizards: a text and an
// OK button. The caller goes on to the wizard however the dialog is closed.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace vexa {

// The texts the identity control shows before each wizard (four leading blanks indent them).
constexpr char kImportExplanation[] =
    "    证书恢复是证书备份的反向功能。选择所要恢复的证书文件，并输入备份证书时的登录密码。";
constexpr char kExportExplanation[] =
    "    备份出的数字证书以一个文件的形式存在，并对该文件用登录密码进行加密。\n"
    "    当恢复输证书时，需要使用备份时的登录密码，以便解密。";

class CExplainDlg : public plat::Dialog {
 public:
  explicit CExplainDlg(plat::Window* parent = nullptr);

  // The text shown (GBK). Requires: set before DoModal.
  void SetText(const std::string& text) { m_text = text; }
  const std::string& text() const { return m_text; }

 protected:
  // Brings itself to the foreground: it may open in the hub's process behind the browser.
  plat::BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;

 private:
  std::string m_text;
};

// Shows the explanation text without an owner and returns when the person closes it.
void ShowExplanation(const std::string& text);

}  // namespace vexa
