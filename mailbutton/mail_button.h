// The state and work of the MButton control without its COM face: the attachment texts the
// page reads and writes (four parallel comma lists and the display names), the two download
// queues, and Show, which runs the edit-attachments dialog on the parsed lists.
#pragma once

#include <string>
#include <vector>

#include "mailbutton/attachment_exchange.h"
#include "platform/ui/window.h"

namespace dorvik {

// At most this many records are read from the page's lists.
constexpr int kMaxListRecords = 1024;

// Item n of a list split at sep (an index below 0 counts as 0; past the end: ""), without the
// spaces around it, but never trimmed to nothing: "   " reads as " ".
std::string GetListItem(const std::string& list, const std::string& sep, int n);

class MailButton {
 public:
  // owner: the control's window (the folder browser's owner); may be null.
  explicit MailButton(plat::Window* owner = nullptr) : m_owner(owner) {}

  // The four lists, read up to the first position where one of them runs short.
  void ParseAttachLists();
  // The four lists made again from m_records.
  void BuildAttachLists();
  // Runs the edit-attachments dialog; takes its final list on OK, and after Cancel too when any
  // upload or delete reached the server (the page must not submit a list the server no longer
  // holds).
  void Show();
  // Runs the downloads of one queue (see attachment_downloads.h).
  void Download();

  std::string m_serverURL;
  std::vector<std::string> m_downloadUrls;
  std::vector<std::string> m_downloadUrls2;
  std::vector<AttachmentRecord> m_records;
  std::string m_attachFileName;
  std::string m_attachFileAlias;
  std::string m_attachFileSize;
  std::string m_attachFileIndex;
  std::string m_attachments;

 private:
  plat::Window* m_owner;
};

}  // namespace dorvik
