// The common file dialogs (open, save as) and the folder browser, answered by the front-end. The
// dialog's own rules are applied here, whoever answers: the default extension is added to a name
// without one, a save with OFN_OVERWRITEPROMPT asks before an existing file is replaced, an open
// with OFN_FILEMUSTEXIST refuses a missing file; a refused answer asks the front-end again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/ui/window.h"

namespace plat {

class Machine;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

class FileDialog {
 public:
  // open: an open dialog, else save as. default_ext without the dot (may be null); file_name:
  // the proposed name (may be null); filter: pairs separated by "|", ending "||" (GBK).
  // machine: whose files are chosen and whose front-end chooses (kept by reference).
  FileDialog(Machine& machine, bool open, const char* default_ext, const char* file_name,
             DWORD flags, const char* filter, Window* parent = nullptr);
  // On the process's current machine.
  FileDialog(bool open, const char* default_ext, const char* file_name, DWORD flags,
             const char* filter, Window* parent = nullptr);

  // IDOK with the chosen path, or IDCANCEL. An open dialog with OFN_ALLOWMULTISELECT takes
  // several files of one folder; a selection whose names do not fit the names buffer
  // (set_max_file) ends it as IDCANCEL, as the buffer-too-small error does.
  INT_PTR DoModal();
  // The chosen full path (a Windows path of the machine, GBK); empty before IDOK. With several
  // files chosen, the first of them.
  const std::string& GetPathName() const { return m_path; }
  // Every chosen full path, in the order the dialog gives them.
  const std::vector<std::string>& GetPathNames() const { return m_paths; }
  // The folder the dialog opens in (lpstrInitialDir); "" for its own default.
  void set_initial_folder(const std::string& folder) { m_initial_folder = folder; }
  // The size in bytes of the names buffer (nMaxFile); 0 for no limit.
  void set_max_file(DWORD bytes) { m_max_file = bytes; }
  std::string GetFileName() const;  // the last component
  std::string GetFileExt() const;   // without the dot
  DWORD flags() const { return m_flags; }
  void set_title(const std::string& title) { m_title = title; }

 private:
  // One answer of the front-end checked as the dialog checks what a person typed: IDOK, IDCANCEL,
  // or 0 to ask again.
  int TakeAnswer(const std::string& answer, const std::string& title);
  int TakeSelection(const std::string& answer, const std::string& title);
  // An existing file to save over: true when the person agreed (*cancelled when nobody
  // answered).
  bool MayReplace(const std::string& path, const std::string& title, bool* cancelled);

  Machine& m_machine;
  bool m_open;
  std::string m_default_ext;
  std::string m_file_name;
  DWORD m_flags;
  std::string m_filter;
  std::string m_title;
  std::string m_path;
  std::vector<std::string> m_paths;
  std::string m_initial_folder;
  DWORD m_max_file = 0;
  Window* m_parent;
};

// The folder browser: title shown above the tree (GBK), the folder selected when it opens
// (BFFM_SETSELECTION; "" for none); the chosen folder's Windows path, or an empty text when the
// person cancelled or chose a folder without a file-system path.
std::string BrowseForFolder(Window* owner, const std::string& title,
                            const std::string& initial_folder = "");

// The size of the browser's window in pixels.
constexpr LONG kFolderBrowserWidth = 320;
constexpr LONG kFolderBrowserHeight = 400;

// BFFM_INITIALIZED: called with the browser's window once it exists, before the person chooses,
// so the caller can place it. The window is gone when BrowseForFolder returns.
using BrowseInitialized = std::function<void(HWND browser)>;
std::string BrowseForFolder(Window* owner, const std::string& title,
                            const std::string& initial_folder,
                            const BrowseInitialized& on_initialized);

// What the person chose in the folder browser (SHBrowseForFolder, then SHGetPathFromIDList):
// nothing (Cancel), or an item, whose path is empty when it is a virtual folder such as My
// Computer (the person's answer names it by its parsing name, "::{CLSID}").
struct FolderItem {
  bool chosen = false;
  std::string path;
};
FolderItem BrowseForFolderItem(Window* owner, const std::string& title,
                               const std::string& initial_folder,
                               const BrowseInitialized& on_initialized);
// The same browser over a given machine's folders and front-end.
FolderItem BrowseForFolderItem(Machine& machine, Window* owner, const std::string& title,
                               const std::string& initial_folder,
                               const BrowseInitialized& on_initialized);

}  // namespace plat
