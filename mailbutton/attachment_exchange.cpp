// Building the web-mail requests and reading their answers.
#include "mailbutton/attachment_exchange.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "mailbutton/file_helpers.h"
#include "mailbutton/mail_http_request.h"
#include "mailbutton/multipart_body.h"
#include "platform/machine/machine.h"
#include "platform/ui/message_box.h"

namespace dorvik {
namespace {

// Each multipart line ends with CR LF, and a blank CR LF line divides a part's headers from its
// value.
constexpr char kCrLf[] = "\r\n";
// Marks a FileIndex or FileSize not yet read from the answer. A page that really sends -9999 is
// therefore treated as never having sent that field.
constexpr int kNotSeen = -9999;

// A form field: the boundary line, its Content-Disposition header, a blank line, the value and a
// closing CR LF, so the next boundary line starts on a fresh line.
std::string Field(const std::string& boundary, const char* name, const std::string& value) {
  return "--" + boundary + kCrLf + "Content-Disposition: form-data; name=\"" + name + "\"" + kCrLf +
         kCrLf + value + kCrLf;
}

// Unlike Field, this ends at the blank line with no CR LF after it. The caller must add the file's
// bytes and then the CR LF that ends them.
std::string FilePartHead(const std::string& boundary, const std::string& file_name) {
  return "--" + boundary + kCrLf +
         "Content-Disposition: form-data; name=\"UploadFileName\"; filename=\"" + file_name +
         "\"" + kCrLf + "Content-Type: application/octet-stream" + kCrLf + kCrLf;
}

// Each record becomes four fields in the order FileName, FileAlias, FileSize, FileIndex, which
// differs from the struct's order. Numbers are written with std::to_string, so a FileIndex of -1
// is sent as "-1".
std::string RecordFields(const std::string& boundary, const std::vector<AttachmentRecord>& records) {
  std::string fields;
  for (const AttachmentRecord& record : records) {
    fields += Field(boundary, "FileName", record.FileName);
    fields += Field(boundary, "FileAlias", record.FileAlias);
    fields += Field(boundary, "FileSize", std::to_string(record.FileSize));
    fields += Field(boundary, "FileIndex", std::to_string(record.FileIndex));
  }
  return fields;
}

// The parts of an upload body before and after the file's bytes.
std::string UploadHead(const std::string& boundary, const std::vector<AttachmentRecord>& records,
                       const std::string& path) {
  // The path goes into the filename as it stands, so UploadAttachment checks it with
  // UsableInHeader before any file is opened.
  return Field(boundary, "Request", "Add") + RecordFields(boundary, records) +
         FilePartHead(boundary, path);
}

std::string UploadTail(const std::string& boundary) {
  // The leading CR LF ends the file's bytes, and the closing boundary takes its two extra dashes.
  return std::string(kCrLf) + "--" + boundary + "--" + kCrLf;
}

// A path that could end a header line or its quoted value cannot be sent as a file name.
bool UsableInHeader(const std::string& text) {
  // Rejects a double quote, CR, LF or NUL anywhere in the text, since any of these could end the
  // quoted filename or the header line.
  return text.find_first_of("\"\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

// A message box with no owner window, an OK button and the caption shown.
void ShowNotice(const char* text) { plat::MessageBoxA(nullptr, text, "提示", plat::MB_OK); }

}  // namespace

const char AttachmentExchange::kDeleteBoundary[] = "---------------------------8d42af61c016c7";

void AttachmentExchange::SetServerUrl(const std::string& url) {
  m_serverURL = url;
  // Also refreshes m_host and m_path, which Exchange sends. m_serverURL itself goes out as the
  // Referer.
  SplitUrl(url, m_host, m_path);
}

std::string AttachmentExchange::UploadBoundary() {
  std::string digits = "7d42af61c016c8";
  unsigned char bytes[8];
  // If Fill fails, the fixed fallback digits stay. Each byte becomes two hex digits, high nibble
  // first: bytes 01 02 .. 08 give "0102030405060708".
  if (plat::CurrentMachine().random().Fill(bytes, sizeof(bytes)).ok()) {
    static const char kHex[] = "0123456789abcdef";
    digits.clear();
    for (unsigned char byte : bytes) {
      digits += kHex[byte >> 4];
      digits += kHex[byte & 15];
    }
  }
  // The result is 25 dashes plus 16 digits, or 25 dashes plus the 14 fallback digits.
  return std::string(25, '-') + digits;
}

std::string AttachmentExchange::UploadBody(const std::string& boundary, const std::string& path,
                                           const std::string& file_bytes) const {
  std::string head = UploadHead(boundary, m_records, path);
  std::string tail = UploadTail(boundary);
  // The file may be large: one block, no temporaries of its size.
  std::string body;
  // Reserving the total size up front lets the three appends below run without reallocating.
  body.reserve(head.size() + file_bytes.size() + tail.size());
  body += head;
  body += file_bytes;
  body += tail;
  return body;
}

std::string AttachmentExchange::DeleteBody(const std::string& alias) const {
  const std::string boundary = kDeleteBoundary;
  return Field(boundary, "Request", "Delete") + RecordFields(boundary, m_records) +
         FilePartHead(boundary, "") + kCrLf + Field(boundary, "CurAttachment", alias) + "--" +
         boundary + "--" + kCrLf;
}

bool AttachmentExchange::UploadAttachment(const std::string& path) {
  std::string boundary = UploadBoundary();
  std::string head = UploadHead(boundary, m_records, path);
  std::string tail = UploadTail(boundary);
  // The file may be large: it is read as it is sent, between the head and the tail.
  std::unique_ptr<plat::File> file;
  std::uint64_t file_size = 0;
  // A path that fails the check leaves file empty, so its size stays 0 and the user sees the
  // zero-byte notice rather than a separate message.
  if (UsableInHeader(path)) {
    file = OpenFile(path, plat::OpenMode::Read);
  }
  if (file) {
    plat::Result<std::uint64_t> size = file->Size();
    // A size that cannot be read counts as 0, which treats the file as empty.
    file_size = size.ok() ? size.value() : 0;
  }
  if (file_size == 0) {
    ShowNotice("零字节文件不允许上传！");
    return false;
  }
  // The body's length is the head plus file_size plus the tail. Exchange sends that sum as
  // Content-Length.
  MultipartBody body(head, std::move(file), file_size, tail);
  return Exchange(body.source(), boundary, true);
}

bool AttachmentExchange::DeleteAttachment(int position) {
  // The sign is tested before the cast, so a negative position cannot wrap to a huge index. An
  // empty list rejects every position.
  if (position < 0 || static_cast<std::size_t>(position) >= m_records.size()) {
    ShowNotice("Internal Error # D1");
    return false;
  }
  std::string body = DeleteBody(m_records[static_cast<std::size_t>(position)].FileAlias);
  // A delete has no file: the whole body is the built string, with no file and a size of 0.
  MultipartBody source(std::move(body), nullptr, 0, "");
  // A delete uses the fixed boundary and sends no cookie.
  return Exchange(source.source(), kDeleteBoundary, false);
}

bool AttachmentExchange::Exchange(const plat::HttpBodySource& body, const std::string& boundary,
                                  bool with_cookie) {
  CHttpRequest request;
  request.AddHeader("Accept",
                    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                    "application/x-shockwave-flash, */*");
  request.AddHeader("Referer", m_serverURL.c_str());
  request.AddHeader("Accept-Language", "zh-cn");
  // The boundary here must match the one inside the body, or the server cannot split the parts.
  request.AddHeader("Content-Type", ("multipart/form-data; boundary=" + boundary).c_str());
  request.AddHeader("Proxy-Connection", "Keep-Alive");
  if (with_cookie) {
    request.AddHeader("Cookie", "ZOKCTmp=NULL");
  }
  // The length comes from the body source, so an upload's file bytes are counted without being
  // read.
  request.AddHeader("Content-Length", std::to_string(body.size_bytes).c_str());

  // The server URL's scheme decides TLS; its explicit port stays in the host text.
  BOOL secure = IsHttpsUrl(m_serverURL) ? TRUE : FALSE;
  char* response = nullptr;
  int length = 0;
  BOOL ok = request.SendHttpRequest(secure, 0, nullptr, m_host.c_str(), nullptr, m_path.c_str(),
                                    body, &response, &length);
  // A failed request leaves the list as it was: its error text is no answer of the server.
  if (ok && response != nullptr && length > 0) {
    std::vector<AttachmentRecord> parsed;
    // The answer is copied with its explicit length, so bytes after an embedded NUL are still
    // parsed.
    ParseHiddenInputs(std::string(response, static_cast<std::size_t>(length)), parsed);
    // Any answer that arrives replaces the list, even one with no complete records: an error page
    // empties it.
    m_records = parsed;
  }
  // The answer buffer is released here whether or not it was parsed.
  delete[] response;
  // Once a request has been tried, the result is true whatever its outcome. Only the pre-checks in
  // the callers return false.
  return true;
}

void AttachmentExchange::ParseHiddenInputs(const std::string& answer,
                                           std::vector<AttachmentRecord>& records) {
  // The caller's earlier records are dropped before parsing starts.
  records.clear();
  AttachmentRecord pending;
  pending.FileIndex = kNotSeen;
  pending.FileSize = kNotSeen;
  // The search starts at offset 1, so an "<input" at the very first byte of the answer is never
  // found.
  std::size_t position = 1;
  while (position < answer.size()) {
    std::size_t open = answer.find("<input", position);
    if (open == std::string::npos) {
      return;
    }
    std::size_t close = answer.find('>', open + 1);
    if (close == std::string::npos) {
      return;
    }
    position = close + 1;
    // The tag text lacks its "<" and ">", for example `input type="hidden" name="FileName"
    // value="a.txt"`.
    std::string tag = answer.substr(open + 1, close - open - 1);
    // The type must be exactly "hidden" in lower case; "HIDDEN" is skipped.
    if (GetAttributeValue(tag, "type") != "hidden") {
      continue;
    }
    std::string name = GetAttributeValue(tag, "name");
    std::string value = GetAttributeValue(tag, "value");
    // A repeated name overwrites the pending value. Unknown names change nothing, but can still
    // complete a pending record.
    if (name == "FileName") {
      pending.FileName = value;
    } else if (name == "FileAlias") {
      pending.FileAlias = value;
    } else if (name == "FileSize") {
      pending.FileSize = ReadDecimal(value);
    } else if (name == "FileIndex") {
      pending.FileIndex = ReadDecimal(value);
    }
    // A record is complete once all four fields have been seen, in any order and across any number
    // of tags. Fields of an unfinished group carry over and join the next group's fields.
    if (pending.FileIndex != kNotSeen && !pending.FileAlias.empty() &&
        pending.FileSize != kNotSeen && !pending.FileName.empty()) {
      records.push_back(pending);
      // The reset restores the sentinels that default construction would leave at 0.
      pending = AttachmentRecord();
      pending.FileIndex = kNotSeen;
      pending.FileSize = kNotSeen;
    }
  }
}

std::string GetAttributeValue(const std::string& tag, const std::string& name) {
  // This is a plain substring search. In `novalue="x" value="y"`, "value" first matches inside
  // "novalue", so the result is x. A match inside another attribute's value counts too.
  std::size_t found = tag.find(name);
  if (found == std::string::npos || name.empty()) {
    return "";
  }
  std::size_t pos = found + name.size();
  // Exactly one character after the name gives "", for example "value " at the end of the tag.
  if (tag.size() - pos == 1) {
    return "";
  }
  while (pos < tag.size() && tag[pos] == ' ') {
    ++pos;
  }
  // The name must be followed, after optional blanks, by "=" and at least one more character;
  // "value=" at the end gives "".
  if (pos >= tag.size() || tag[pos] != '=' || pos + 1 == tag.size()) {
    return "";
  }
  std::string rest = tag.substr(pos + 1);
  std::size_t start = rest.find_first_not_of(' ');
  // Blanks after "=" are skipped, so `value = "v w"` reads as v w.
  rest = start == std::string::npos ? "" : rest.substr(start);
  if (!rest.empty() && rest[0] == '"') {
    std::size_t end = rest.find('"', 1);
    // An unclosed quote gives the rest of the text with its opening quote, for example `"open`.
    return end == std::string::npos ? rest : rest.substr(1, end - 1);
  }
  std::size_t blank = rest.find(' ');
  // An unquoted value ends only at a blank: "value=v >" gives v, but "value=v" at the end of the
  // tag gives "".
  return blank == std::string::npos ? "" : rest.substr(0, blank);
}

}  // namespace dorvik
