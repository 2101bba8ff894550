// The portal's update manifest AutoUpdate.xml, read as plain text: entries of seven elements in
// a fixed order (DownloadFileName, DownloadFileVersion, DownloadFileURL, DownloadFileSize,
// DownloadFileLowwestVersion, DownloadFileZipFlag, DownloadFileRegFlag), each "<name>value</name>".
#pragma once

#include <string>

#include "channel/update/update_list.h"

namespace vexaclient {

// No manifest the portal publishes comes near these; a larger one is refused whole.
constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
constexpr std::size_t kMaxManifestEntries = 256;

class CManifestParser {
 public:
  // Replaces the list's entries by those of text. Each entry is looked for only before the next
  // "<DownloadFileName>" (or the end of the text), and each closing tag only after its opening
  // tag, so an element is never taken from a neighbouring entry. An incomplete entry ends the
  // parsing: it and the entries after it are ignored. Values are trimmed; entities are not
  // decoded; element names are compared with letter case. A text over kMaxManifestBytes gives no
  // entry; entries past kMaxManifestEntries are ignored.
  void Parse(const std::string& text, CUpdateList* list) const;
};

}  // namespace vexaclient
