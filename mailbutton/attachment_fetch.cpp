// The body goes straight from the transfer's sink to the file, block by block.
#include "mailbutton/attachment_fetch.h"

#include <vector>

#include "mailbutton/file_helpers.h"
#include "mailbutton/mail_http_request.h"
#include "platform/machine/machine.h"

namespace dorvik {
namespace {

constexpr std::size_t kWriteBlockBytes = 1 << 17;

// Copies from into a temporary file beside to and renames it there.
bool CopyOver(plat::FileSystem& fs, plat::File& from, const std::string& to) {
  plat::Result<plat::TemporaryFile> copy = plat::CreateTemporaryBeside(fs, to);
  if (!copy.ok()) {
    return false;
  }
  std::vector<char> block(1 << 16);
  std::uint64_t offset = 0;
  plat::Status written = plat::Status::Ok();
  while (written.ok()) {
    plat::Result<std::size_t> got = from.ReadAt(offset, block.data(), block.size());
    if (!got.ok()) {
      written = got.status();
      break;
    }
    if (got.value() == 0) {
      break;
    }
    written = copy->file->Append(block.data(), got.value());
    offset += got.value();
  }
  return plat::ReplaceWithTemporary(fs, copy.value(), written, to).ok();
}

}  // namespace

FetchedAttachment::~FetchedAttachment() { Discard(); }

void FetchedAttachment::Discard() {
  if (m_temporary.file) {
    (void)m_temporary.file->Close();
    m_temporary.file.reset();
  }
  if (!m_temporary.path.empty()) {
    (void)plat::CurrentMachine().fs().Remove(m_temporary.path);
    m_temporary.path.clear();
  }
}

bool FetchedAttachment::Fetch(const std::string& url, const std::string& near) {
  Discard();
  m_size = 0;
  m_failure.clear();
  m_cannot_create = false;
  plat::FileSystem& fs = plat::CurrentMachine().fs();
  plat::Result<plat::TemporaryFile> temporary = plat::CreateTemporaryBeside(fs, near);
  if (!temporary.ok()) {
    m_failure = "open fail";
    m_cannot_create = true;
    return false;
  }
  m_temporary = std::move(temporary.value());

  CHttpRequest request;
  request.AddHeader("Accept", "*/*");
  request.AddHeader("Proxy-Connection", "Keep-Alive");
  std::string host;
  std::string path;
  SplitUrl(url, host, path);
  plat::Status written = plat::Status::Ok();
  plat::File& file = *m_temporary.file;
  // The transfer hands over small pieces; they reach the file in blocks of kWriteBlockBytes.
  std::vector<char> block;
  block.reserve(kWriteBlockBytes);
  char* response = nullptr;
  int length = 0;
  BOOL ok = request.ReceiveHttpResponse(
      IsHttpsUrl(url) ? TRUE : FALSE, 1, nullptr, host.c_str(), path.c_str(),
      [&](const char* data, std::size_t n) {
        m_size += n;
        if (block.size() + n > kWriteBlockBytes) {
          written = file.Append(block.data(), block.size());
          block.clear();
        }
        if (written.ok() && n >= kWriteBlockBytes) {
          written = file.Append(data, n);
        } else if (written.ok()) {
          block.insert(block.end(), data, data + n);
        }
        return written.ok();
      },
      &response, &length);
  if (ok && written.ok() && !block.empty()) {
    written = file.Append(block.data(), block.size());
  }
  if (!ok) {
    m_failure = response != nullptr && length > 0 ? std::string(response) : "SendRequest failed";
  } else if (!written.ok()) {
    m_failure = "open fail";
    ok = FALSE;
  }
  delete[] response;
  if (!ok) {
    Discard();
    return false;
  }
  m_content_disposition = request.GetResponseHeader("Content-Disposition");
  return true;
}

bool FetchedAttachment::CommitTo(const std::string& target) {
  if (!m_temporary.file) {
    return false;
  }
  plat::FileSystem& fs = plat::CurrentMachine().fs();
  // A file that replaces another reaches the disk before the rename, so that a power cut cannot
  // leave a broken file where a whole one was; a new name has nothing to lose and is not waited
  // for.
  plat::Status flushed =
      fs.Stat(target).ok() ? m_temporary.file->Flush() : plat::Status::Ok();
  if (flushed.ok() && fs.Rename(m_temporary.path, target).ok()) {
    (void)m_temporary.file->Close();
    m_temporary.file.reset();
    m_temporary.path.clear();
    return true;
  }
  bool copied = flushed.ok() && CopyOver(fs, *m_temporary.file, target);
  Discard();
  return copied;
}

}  // namespace dorvik
