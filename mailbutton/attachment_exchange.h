// The attachment upload and delete exchange with the web-mail server: multipart POST bodies
// built byte by byte, the request headers, and the HTML answer of hidden input fields that
// becomes the new attachment list. The edit-attachments dialog runs it on its own list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>
#include "platform/inet/http_transfer.h"

namespace dorvik {

struct AttachmentRecord {
  std::string FileName;   // the server's name; for a file uploaded here, its full local path
  std::string FileAlias;  // the server's key of the stored file, named by a delete
  int FileIndex = 0;
  int FileSize = 0;
};

class AttachmentExchange {
 public:
  virtual ~AttachmentExchange() = default;

  // Sets m_serverURL and, through SplitUrl, m_host and m_path.
  void SetServerUrl(const std::string& url);

  // Uploads the file at path (a Windows path) with the current list; the answer's list then
  // replaces m_records. An empty or unreadable file shows "零字节文件不允许上传！" and sends
  // nothing. A failed request keeps m_records. Returns whether a request was sent.
  bool UploadAttachment(const std::string& path);

  // Deletes the record at position; the answer's list then replaces m_records. A position
  // outside the list shows "Internal Error # D1" and sends nothing. A failed request keeps
  // m_records. Returns whether a request was sent.
  bool DeleteAttachment(int position);

  // Empties records and fills it with the complete records of the answer's hidden inputs.
  static void ParseHiddenInputs(const std::string& answer, std::vector<AttachmentRecord>& records);

  // The multipart body of an upload or a delete (exposed for the dialog's own checks).
  std::string UploadBody(const std::string& boundary, const std::string& path,
                         const std::string& file_bytes) const;
  std::string DeleteBody(const std::string& alias) const;
  // 25 "-" and 16 lower-case hexadecimal digits from the machine's random service, or the fixed
  // "7d42af61c016c8" when it gives none.
  static std::string UploadBoundary();
  static const char kDeleteBoundary[];

  std::vector<AttachmentRecord> m_records;
  std::string m_serverURL;
  std::string m_host;  // may carry ":port"
  std::string m_path;  // without its leading "/"

 private:
  bool Exchange(const plat::HttpBodySource& body, const std::string& boundary, bool with_cookie);
};

// The value of attribute name inside a tag's text (see the web-mail answers): found by plain
// substring search, then "=", then a quoted value or an unquoted one that a blank ends; "" when
// it is not found or not of that shape.
std::string GetAttributeValue(const std::string& tag, const std::string& name);

}  // namespace dorvik
