// The comma lists and Show.
#include "mailbutton/mail_button.h"

#include "mailbutton/attachment_downloads.h"
#include "mailbutton/edit_attach_dialog.h"
#include "mailbutton/file_helpers.h"

namespace dorvik {
namespace {

std::string JoinNames(const std::vector<AttachmentRecord>& records, bool name_part_only) {
  std::string joined;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string name = records[i].FileName;
    if (name_part_only) {
      std::string directory;
      SplitPath(records[i].FileName, directory, name);
    }
    joined += (i == 0 ? "" : ",") + name;
  }
  return joined;
}

}  // namespace

// Returns item n counting from 0, with a negative n read as 0; a missing item gives "". An empty
// sep makes the whole list item 0 and every later item "". Example: ("a, b ,c", ",", 1) gives "b".
std::string GetListItem(const std::string& list, const std::string& sep, int n) {
  if (n < 0) {
    n = 0;
  }
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t found = sep.empty() ? std::string::npos : list.find(sep, start);
    if (found == std::string::npos) {
      return "";
    }
    start = found + sep.size();
  }
  std::size_t end = sep.empty() ? std::string::npos : list.find(sep, start);
  std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::size_t lead = 0;
  // Keeps at least one character, so "   " becomes " ", which still counts as a present item.
  while (lead + 1 < item.size() && item[lead] == ' ') {
    ++lead;
  }
  item.erase(0, lead);
  while (item.size() > 1 && item.back() == ' ') {
    item.pop_back();
  }
  return item;
}

// Stops at the first index where any of the four lists lacks an item, so the shortest list sets
// the record count, never more than kMaxListRecords.
void MailButton::ParseAttachLists() {
  m_records.clear();
  for (int n = 0; n < kMaxListRecords; ++n) {
    std::string name = GetListItem(m_attachFileName, ",", n);
    std::string alias = GetListItem(m_attachFileAlias, ",", n);
    std::string size = GetListItem(m_attachFileSize, ",", n);
    std::string index = GetListItem(m_attachFileIndex, ",", n);
    if (name.empty() || alias.empty() || size.empty() || index.empty()) {
      return;
    }
    AttachmentRecord record;
    record.FileName = name;
    record.FileAlias = alias;
    record.FileSize = ReadDecimal(size);
    record.FileIndex = ReadDecimal(index);
    m_records.push_back(record);
  }
}

// All four lists are rebuilt from m_records, so an empty record list leaves all four empty.
void MailButton::BuildAttachLists() {
  m_attachFileName.clear();
  m_attachFileAlias.clear();
  m_attachFileSize.clear();
  m_attachFileIndex.clear();
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const char* sep = i == 0 ? "" : ",";
    m_attachFileName += sep + m_records[i].FileName;
    m_attachFileAlias += sep + m_records[i].FileAlias;
    m_attachFileSize += sep + std::to_string(m_records[i].FileSize);
    m_attachFileIndex += sep + std::to_string(m_records[i].FileIndex);
  }
}

void MailButton::Show() {
  CEditAttachDlg dialog(nullptr);
  if (!m_attachFileName.empty()) {
    ParseAttachLists();
    // Filled with full names only when empty, and before the dialog runs, so even an early return
    // keeps this text.
    if (m_attachments.empty()) {
      m_attachments = JoinNames(m_records, false);
    }
  } else {
    m_records.clear();
  }
  dialog.records() = m_records;
  dialog.SetServerUrl(m_serverURL);
  // OK takes the dialog's list, and so does any exit after an upload or delete was sent, since the
  // server's list may have changed.
  if (dialog.DoModal() != plat::IDOK && !dialog.exchanged()) {
    return;
  }
  m_records = dialog.records();
  m_attachments = JoinNames(m_records, true);
  BuildAttachLists();
}

void MailButton::Download() {
  AttachmentDownloads downloads(m_owner);
  downloads.Download(m_downloadUrls, m_downloadUrls2);
}

}  // namespace dorvik
