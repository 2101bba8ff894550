// The edit-attachments dialog that IMButton::Show opens: the attachments on the web-mail server,
// local files chosen to go up, uploads and deletes that reach the server at once (the exchange
// of attachment_exchange.h). OK only tells Show to take the final list.
#pragma once

#include <string>
#include <vector>

#include "mailbutton/attachment_exchange.h"
#include "platform/ui/dialog.h"

namespace dorvik {

class CEditAttachDlg : public plat::Dialog {
 public:
  explicit CEditAttachDlg(plat::Window* parent = nullptr);

  // The list the dialog starts from and ends with, and the server URL it talks to.
  std::vector<AttachmentRecord>& records() { return m_exchange.m_records; }
  void SetServerUrl(const std::string& url) { m_exchange.SetServerUrl(url); }
  // Whether any upload or delete request was sent: the server's list may then differ from the
  // page's, whatever button ends the dialog.
  bool exchanged() const { return m_exchanged; }
  const std::vector<std::string>& pending_files() const { return m_pendingFiles; }

  void OnChoose();
  void OnRemove();
  void OnAdd();
  void OnDelete();
  void OnComboDropDown();
  void AddOneFile(const std::string& path);
  void RefreshAttachList();

 protected:
  plat::BOOL OnInitDialog() override;
  plat::BOOL OnCommand(int id, plat::UINT code) override;

 private:
  void RefillPending();

  AttachmentExchange m_exchange;
  std::vector<std::string> m_pendingFiles;
  bool m_exchanged = false;
};

}  // namespace dorvik
