// Which queue, which dialog, which name: the downloads' decisions over fetched files. Messages
// have no owner and the caption "提示" unless stated.
#include "mailbutton/attachment_downloads.h"

#include <memory>

#include "mailbutton/attachment_fetch.h"
#include "mailbutton/attachment_name.h"
#include "mailbutton/dorvik_resources.h"
#include "mailbutton/file_helpers.h"
#include "platform/kernel/message_queue.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace dorvik {
namespace {

constexpr std::size_t kMaxUsableFolder = 260;
// The framework's name for the library: its file name without the extension.
constexpr char kApplicationName[] = "Dorvik";
constexpr char kSavePathValue[] = "DefaultSavePath";

void Notice(const std::string& text) {
  plat::MessageBoxA(nullptr, text.c_str(), "提示", plat::MB_OK);
}

void OpenFail(const std::string& path) {
  plat::MessageBoxA(nullptr, "open fail", path.c_str(), plat::MB_OK);
}

// The remembered folder, when it is short enough for the dialogs to start in.
std::string StartingFolder() {
  std::string folder;
  if (ReadProductValue(kSavePathValue, folder, "") != 0 || folder.size() >= kMaxUsableFolder) {
    return "";
  }
  return folder;
}

std::string HostPath(const std::string& windows_path) {
  plat::Result<std::string> host = plat::CurrentMachine().ResolvePath(windows_path);
  return host.ok() ? host.value() : "";
}

// An existing file with content; an empty one is written over without a question.
bool HoldsData(const std::string& host_path) {
  plat::Result<plat::EntryInfo> info = plat::CurrentMachine().fs().Stat(host_path);
  return info.ok() && info->size_bytes > 0;
}

std::string UrlFileName(const std::string& url) {
  std::string directory;
  std::string name;
  SplitPath(url, directory, name);
  return PlainFileName(name);
}

// A host folder and the folders above it that are missing.
void MakeFolderTree(plat::FileSystem& fs, const std::string& host_folder) {
  for (std::size_t slash = host_folder.find('/', 1); !host_folder.empty();
       slash = host_folder.find('/', slash + 1)) {
    std::string level = host_folder.substr(0, slash);
    if (!fs.Stat(level).ok()) {
      (void)fs.CreateFolder(level);
    }
    if (slash == std::string::npos) {
      return;
    }
  }
}

// Centred on the screen (the screen's middle less half the window's size), at the top of the Z
// order and shown, as the folder browser and the wait window are placed.
void CentreOnScreen(plat::HWND window) {
  plat::RECT rect;
  if (!plat::GetWindowRect(window, &rect)) {
    return;
  }
  const int x = plat::GetSystemMetrics(plat::SM_CXSCREEN) / 2 - (rect.right - rect.left) / 2;
  const int y = plat::GetSystemMetrics(plat::SM_CYSCREEN) / 2 - (rect.bottom - rect.top) / 2;
  plat::SetWindowPos(window, plat::HWND_TOP, x, y, 0, 0, plat::SWP_NOSIZE | plat::SWP_SHOWWINDOW);
}

// The wait window (template 204), modeless: the person sees it open and close around each
// fetch, and acts in it never.
class CDownloadWaitDlg : public plat::Dialog {
 public:
  CDownloadWaitDlg() : plat::Dialog(DorvikResources(), kDownloadWaitDialogId) {}
};

// The small window shown while one fetch runs, centred; the messages already waiting are
// dispatched once so that it paints. It closes when the fetch is over, however it ended.
class WaitWindow {
 public:
  WaitWindow() {
    if (m_dialog.Create()) {
      m_dialog.ShowWindow(plat::SW_SHOW);
      CentreOnScreen(m_dialog.hwnd());
    }
    plat::MSG msg;
    while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::DispatchMessageA(&msg);
    }
  }
  ~WaitWindow() {
    if (m_dialog.created()) {
      m_dialog.DestroyWindow();
    }
  }
  void Hide() { m_dialog.ShowWindow(plat::SW_HIDE); }

 private:
  CDownloadWaitDlg m_dialog;
};

bool FetchShowingWait(FetchedAttachment& fetched, const std::string& url,
                      const std::string& near) {
  WaitWindow wait;
  bool ok = fetched.Fetch(url, near);
  wait.Hide();
  return ok;
}

// The name a second-generation download is saved under: the server's, else the URL's.
std::string SavedName(const FetchedAttachment& fetched, const std::string& url) {
  std::string name = ServerFileName(fetched.content_disposition());
  return name.empty() ? UrlFileName(url) : name;
}

void NoticeCancelled(std::size_t handled) {
  Notice("你已取消拆离，已拆离 " + std::to_string(handled) + " 文件");
}

// The closing message of a folder download, only when every file was written or passed over by
// the user: each failure has been reported already.
void NoticeFolderDone(bool failed, const std::string& folder) {
  if (!failed) {
    Notice("全部拆离成功！请到" + folder + "目录下查看");
  }
}

}  // namespace

std::string AttachmentDownloads::SaveAsDialog(const std::string& default_name) {
  plat::DWORD flags = plat::OFN_OVERWRITEPROMPT;
  plat::FileDialog dialog(false, nullptr,
                          default_name.empty() ? "saveFile" : default_name.c_str(), flags,
                          nullptr);
  dialog.set_initial_folder(StartingFolder());
  if (dialog.DoModal() != plat::IDOK) {
    return "";
  }
  std::string folder;
  std::string name;
  SplitPath(dialog.GetPathName(), folder, name);
  (void)WriteProductValue(kSavePathValue, folder, "");
  return dialog.GetPathName();
}

std::string AttachmentDownloads::ChooseFolder(const std::string& title) {
  const plat::FolderItem chosen =
      plat::BrowseForFolderItem(m_owner, title, StartingFolder(), &CentreOnScreen);
  if (!chosen.chosen) {
    return "";
  }
  if (chosen.path.empty()) {
    plat::MessageBoxA(nullptr, "没有选择可用目录", kApplicationName,
                      plat::MB_OK | plat::MB_ICONERROR);
    return "";
  }
  (void)WriteProductValue(kSavePathValue, chosen.path, "");
  return chosen.path;
}

AttachmentDownloads::Outcome AttachmentDownloads::AskAndCommit(FetchedAttachment& fetched,
                                                               const std::string& path,
                                                               const std::string& asked_name) {
  std::string target = path;
  if (HoldsData(HostPath(path))) {
    std::string question = asked_name + "已存在，是否覆盖？";
    int answer = plat::MessageBoxA(nullptr, question.c_str(), "提示", plat::MB_YESNOCANCEL);
    if (answer == plat::IDNO) {
      std::string directory;
      std::string name;
      SplitPath(path, directory, name);
      plat::FileDialog dialog(false, nullptr, name.c_str(), plat::OFN_OVERWRITEPROMPT, nullptr);
      dialog.set_initial_folder(StartingFolder());
      if (dialog.DoModal() != plat::IDOK) {
        return Outcome::NotWritten;
      }
      target = dialog.GetPathName();
    } else if (answer != plat::IDYES) {
      return Outcome::Cancelled;
    }
  }
  std::string host = HostPath(target);
  if (host.empty() || !fetched.CommitTo(host)) {
    OpenFail(target);
    return Outcome::Failed;
  }
  return Outcome::Written;
}

AttachmentDownloads::Outcome AttachmentDownloads::DownloadToFile(const std::string& url,
                                                                 const std::string& path,
                                                                 bool single) {
  std::string host = HostPath(path);
  FetchedAttachment fetched;
  if (host.empty() || !FetchShowingWait(fetched, url, host)) {
    if (host.empty() || fetched.cannot_create()) {
      OpenFail(path);
    } else {
      Notice(path + "下载出错");
    }
    return Outcome::Failed;
  }
  if (!single) {
    return AskAndCommit(fetched, path, path);
  }
  if (!fetched.CommitTo(host)) {
    OpenFail(path);
    return Outcome::Failed;
  }
  return Outcome::Written;
}

void AttachmentDownloads::DownloadAllToFolder(const std::vector<std::string>& urls,
                                              const std::string& folder) {
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != '\\') {
    prefix += '\\';
  }
  bool failed = false;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    std::string name = UrlFileName(urls[i]);
    if (name.empty()) {
      Notice(prefix + "下载出错");
      failed = true;
      continue;
    }
    Outcome outcome = DownloadToFile(urls[i], prefix + name, false);
    if (outcome == Outcome::Cancelled) {
      NoticeCancelled(i);
      return;
    }
    failed = failed || outcome == Outcome::Failed;
  }
  NoticeFolderDone(failed, folder);
}

void AttachmentDownloads::DownloadAllToFolder2(const std::vector<std::string>& urls,
                                               const std::string& folder) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') {
    prefix += '\\';
  }
  std::string near = HostPath(prefix + "download");
  bool failed = false;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    FetchedAttachment fetched;
    if (near.empty() || !FetchShowingWait(fetched, urls[i], near)) {
      Notice("下载出错");
      failed = true;
      continue;
    }
    std::string name = SavedName(fetched, urls[i]);
    if (name.empty()) {
      Notice("下载出错");
      failed = true;
      continue;
    }
    Outcome outcome = AskAndCommit(fetched, prefix + name, name);
    if (outcome == Outcome::Cancelled) {
      NoticeCancelled(i);
      return;
    }
    failed = failed || outcome == Outcome::Failed;
  }
  NoticeFolderDone(failed, folder);
}

void AttachmentDownloads::Download(std::vector<std::string>& urls,
                                   std::vector<std::string>& urls2) {
  if (!urls2.empty()) {
    std::vector<std::string> queue;
    queue.swap(urls2);
    if (queue.size() > 1) {
      std::string folder = ChooseFolder("全部拆离");
      if (!folder.empty()) {
        DownloadAllToFolder2(queue, folder);
      }
      return;
    }
    // The one file is fetched before the user is asked where it goes: its name comes with it.
    plat::Machine& machine = plat::CurrentMachine();
    std::string temp_folder = HostPath(machine.TempDirectory());
    MakeFolderTree(machine.fs(), temp_folder);
    FetchedAttachment fetched;
    if (temp_folder.empty() || !FetchShowingWait(fetched, queue[0], temp_folder + "/download")) {
      Notice("下载出错");
      return;
    }
    std::string path = SaveAsDialog(SavedName(fetched, queue[0]));
    if (path.empty()) {
      return;
    }
    std::string host = HostPath(path);
    if (host.empty() || !fetched.CommitTo(host)) {
      OpenFail(path);
      return;
    }
    Notice("文件拆离成功！");
    return;
  }

  std::vector<std::string> queue;
  queue.swap(urls);
  if (queue.size() > 1) {
    std::string folder = ChooseFolder("全部拆离");
    if (!folder.empty()) {
      DownloadAllToFolder(queue, folder);
    }
  } else if (queue.size() == 1) {
    std::string path = SaveAsDialog(UrlFileName(queue[0]));
    if (!path.empty() && DownloadToFile(queue[0], path, true) == Outcome::Written) {
      Notice("文件拆离成功！");
    }
  } else {
    Notice("没有要下载的文件");
  }
}

}  // namespace dorvik
