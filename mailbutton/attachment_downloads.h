// The downloads of the mail button: one attachment through a save-as dialog, several into a
// folder the user chooses, from the first-generation queue (files named after the URL) or the
// second (named by the server's Content-Disposition), with the wait window, the overwrite
// question and the remembered folder DefaultSavePath. Every file is streamed to disk and reaches
// its final name only whole. No success message follows a failed fetch or write.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace dorvik {

class AttachmentDownloads {
 public:
  // owner: the control's window, owner of the folder browser (may be null).
  explicit AttachmentDownloads(plat::Window* owner) : m_owner(owner) {}

  // The whole of IMButton::Download: the second queue when it holds URLs (the first keeps
  // its own), else the first; the queue handled is emptied.
  void Download(std::vector<std::string>& urls, std::vector<std::string>& urls2);

  // The save-as dialog, starting in DefaultSavePath, with default_name ("saveFile" when empty);
  // remembers the chosen folder and returns the full chosen path, "" when cancelled.
  std::string SaveAsDialog(const std::string& default_name);
  // The folder browser, starting in DefaultSavePath; remembers and returns the chosen folder.
  std::string ChooseFolder(const std::string& title);

  // A first-generation URL to path (a Windows path). single: the save-as dialog already asked
  // about replacing; otherwise an existing non-empty file is asked about.
  enum class Outcome { Written, Failed, NotWritten, Cancelled };
  Outcome DownloadToFile(const std::string& url, const std::string& path, bool single);
  void DownloadAllToFolder(const std::vector<std::string>& urls, const std::string& folder);
  void DownloadAllToFolder2(const std::vector<std::string>& urls, const std::string& folder);

 private:
  Outcome AskAndCommit(class FetchedAttachment& fetched, const std::string& path,
                       const std::string& asked_name);

  plat::Window* m_owner;
};

}  // namespace dorvik
