// The certificate-information dialog: the current user's certificate as the certificate query
// tells it, in eight read-only fields. When the query fails, its message is shown under
// "证书查询" and the dialog closes before anyone sees it.
#pragma once

#include <array>
#include <string>

#include "identity/dialogs/dialog_ids.h"
#include "platform/ui/dialog.h"

namespace vexa {

class CCertInfoDlg : public plat::Dialog {
 public:
  explicit CCertInfoDlg(plat::Window* parent = nullptr);

  // The eight texts shown (owner ... validity), after DoModal.
  const std::array<std::string, kCertInfoFieldCount>& texts() const { return m_texts; }

 protected:
  // Runs the certificate query (1,9) on the process's identity state and fills the fields, or
  // shows the query's message (stop icon) and ends the dialog with IDOK.
  plat::BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;

 private:
  std::array<std::string, kCertInfoFieldCount> m_texts;
};

}  // namespace vexa
