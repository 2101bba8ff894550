// One attachment fetched with a GET and streamed into a temporary file, so that a download is
// never held in memory and a failed one never reaches its final name: the file is renamed over
// the target only when the whole body has arrived, and removed otherwise. Renaming replaces a
// link at the target rather than writing through it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/temporary_file.h"

namespace dorvik {

class FetchedAttachment {
 public:
  FetchedAttachment() = default;
  // Removes the temporary file unless it was committed.
  ~FetchedAttachment();
  FetchedAttachment(const FetchedAttachment&) = delete;
  FetchedAttachment& operator=(const FetchedAttachment&) = delete;

  // GETs url (with the helper's "Accept" and "Proxy-Connection" headers) into a temporary file
  // beside the host path near (a file of the folder it will end in). False when the request
  // failed, the answer was not 200 or the file could not be written; failure() then says why.
  bool Fetch(const std::string& url, const std::string& near);

  // Renames the file over target (a host path); when target is on another file system, copies
  // it into a temporary file beside target first. False when that fails (target untouched).
  bool CommitTo(const std::string& target);

  // The raw value of the answer's Content-Disposition header, as the helper reads it.
  const std::string& content_disposition() const { return m_content_disposition; }
  std::uint64_t size() const { return m_size; }
  // Why Fetch failed: the helper's text, or "open fail" when the file could not be created.
  const std::string& failure() const { return m_failure; }
  bool cannot_create() const { return m_cannot_create; }

 private:
  void Discard();

  plat::TemporaryFile m_temporary;
  std::string m_content_disposition;
  std::uint64_t m_size = 0;
  std::string m_failure;
  bool m_cannot_create = false;
};

}  // namespace dorvik
