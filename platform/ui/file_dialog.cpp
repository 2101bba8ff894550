// The open and save-as dialogs and the folder browser over the front-end's file choice. The
// dialog's own checks run on every answer, as the Windows dialog runs them on what a person typed:
// a path the machine cannot resolve, a missing folder, a missing file to open or an existing
// file to replace each put a message box up and ask again.
#include "platform/ui/file_dialog.h"

#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/dialog_template.h"
#include "platform/machine/front_end.h"
#include "platform/ui/message_box.h"

namespace plat {
namespace {

// A front-end that keeps giving refused answers still ends: after this many the choice counts as
// cancelled.
constexpr int kMaxAttempts = 64;

std::string LastComponent(const std::string& path) {
  std::size_t slash = GbkFindLast(path, '\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A chosen path as the dialog returns it: full, taken from C:\ when the answer had no drive.
std::string FullPath(const std::string& chosen) {
  if (HasDrive(chosen) || chosen.rfind("\\\\", 0) == 0) {
    return chosen;
  }
  if (!chosen.empty() && chosen[0] == '\\') {
    return "C:" + chosen;
  }
  return "C:\\" + chosen;
}

// The host folder that holds a host path.
std::string HostParent(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// What a checked answer leads to besides IDOK and IDCANCEL: the front-end is asked again.
constexpr int kAskAgain = 0;

HWND OwnerHandle(Window* owner) { return owner != nullptr ? owner->hwnd() : nullptr; }

// Shows a warning over the dialog; kAskAgain when someone answered it, else IDCANCEL (the choice
// then ends).
int Warn(FrontEnd& front_end, Window* owner, const std::string& text, const std::string& title) {
  return ShowMessageBox(front_end, OwnerHandle(owner), text.c_str(), title.c_str(),
                        MB_OK | MB_ICONWARNING) != 0
             ? kAskAgain
             : IDCANCEL;
}

enum class Entry { Missing, File, Folder };

// What the machine has at a Windows path; an error for a path it cannot resolve, or whose folder
// is missing (Windows' dialogs refuse both before anything else).
Result<Entry> Lookup(Machine& machine, const std::string& windows_path) {
  Result<std::string> host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return host.status();
  }
  Result<EntryInfo> info = machine.fs().Stat(*host);
  if (info.ok()) {
    return info->kind == EntryKind::Folder ? Entry::Folder : Entry::File;
  }
  Result<EntryInfo> parent = machine.fs().Stat(HostParent(*host));
  if (!parent.ok() || parent->kind != EntryKind::Folder) {
    return Status::Error(kErrorPathNotFound, "the folder of " + windows_path + " is missing");
  }
  return Entry::Missing;
}

// The message Windows' dialog shows for a path it refuses.
std::string RefusalText(const std::string& path, const Status& status) {
  if (status.Is(kErrorPathNotFound)) {
    return path + "\n路径不存在。\n请检查路径是否正确。";
  }
  return path + "\n文件名无效。";
}

// Several files chosen at once: full paths of existing files, all in one folder (the dialog
// shows one folder at a time). The error's context is the warning to show.
Result<std::vector<std::string>> CheckSelection(Machine& machine,
                                                const std::vector<std::string>& answers) {
  std::vector<std::string> paths;
  std::string folder;
  for (const std::string& answer : answers) {
    std::string path = FullPath(answer);
    std::size_t slash = GbkFindLast(path, '\\');
    std::string its_folder = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
    if (answer.empty() || (!paths.empty() && !GbkEqualsNoCase(its_folder, folder))) {
      return Status::Error(kErrorInvalidData, path + "\n文件名无效。");
    }
    Result<Entry> entry = Lookup(machine, path);
    if (!entry.ok()) {
      return Status::Error(kErrorInvalidData, RefusalText(path, entry.status()));
    }
    if (*entry != Entry::File) {
      return Status::Error(kErrorInvalidData, path + "\n找不到文件。\n请检查文件名是否正确。");
    }
    folder = its_folder;
    paths.push_back(path);
  }
  return paths;
}

// Whether the names fit a buffer of max_file bytes as the Explorer-style dialog writes them: one
// path and two zero bytes, or the folder, each name and their zero bytes and a final zero byte.
bool FitsNamesBuffer(const std::vector<std::string>& paths, DWORD max_file) {
  if (max_file == 0) {
    return true;
  }
  std::size_t needed = 0;
  if (paths.size() == 1) {
    needed = paths.front().size() + 2;
  } else {
    std::size_t slash = GbkFindLast(paths.front(), '\\');
    needed = slash + 1 + 1;
    for (const std::string& path : paths) {
      needed += path.size() - (GbkFindLast(path, '\\') + 1) + 1;
    }
  }
  return needed <= max_file;
}

// The browser's own window while the person chooses: top-level, captioned with the title, of
// a fixed size, where the layer puts every new window until its caller places it.
class FolderBrowserWindow : public Window {
 public:
  explicit FolderBrowserWindow(const std::string& title)
      : Window(nullptr, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU) {
    SetWindowText(title);
    set_window_rect(RECT{0, 0, kFolderBrowserWidth, kFolderBrowserHeight});
  }
};

}  // namespace

FileDialog::FileDialog(Machine& machine, bool open, const char* default_ext,
                       const char* file_name, DWORD flags, const char* filter, Window* parent)
    : m_machine(machine),
      m_open(open),
      m_default_ext(default_ext != nullptr ? default_ext : ""),
      m_file_name(file_name != nullptr ? file_name : ""),
      m_flags(flags),
      m_filter(filter != nullptr ? filter : ""),
      m_parent(parent) {}

FileDialog::FileDialog(bool open, const char* default_ext, const char* file_name, DWORD flags,
                       const char* filter, Window* parent)
    : FileDialog(CurrentMachine(), open, default_ext, file_name, flags, filter, parent) {}

INT_PTR FileDialog::DoModal() {
  FileChoiceRequest request;
  request.kind = m_open ? "Open" : "Save";
  request.title = !m_title.empty() ? m_title : m_open ? "打开" : "另存为";
  request.file_name = m_file_name;
  request.filter = m_filter;
  request.initial_folder = m_initial_folder;
  request.multiple = m_open && (m_flags & OFN_ALLOWMULTISELECT) != 0;
  FrontEnd& front_end = m_machine.front_end();
  m_paths.clear();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Result<std::string> choice = front_end.ChooseFile(request);
    if (!choice.ok()) {
      detail::RecordEvent(front_end, "Note", request.title, choice.status().context(), "");
      return IDCANCEL;
    }
    if (choice->empty()) {
      return IDCANCEL;
    }
    const bool several = request.multiple && GbkFind(*choice, '|') != std::string::npos;
    const int outcome =
        several ? TakeSelection(*choice, request.title) : TakeAnswer(*choice, request.title);
    if (outcome != kAskAgain) {
      return outcome;
    }
  }
  detail::RecordEvent(front_end, "Note", request.title, "no acceptable file was chosen", "");
  return IDCANCEL;
}

int FileDialog::TakeSelection(const std::string& answer, const std::string& title) {
  Result<std::vector<std::string>> paths = CheckSelection(m_machine, GbkSplit(answer, '|'));
  if (!paths.ok()) {
    return Warn(m_machine.front_end(), m_parent, paths.status().context(), title);
  }
  if (!FitsNamesBuffer(*paths, m_max_file)) {
    detail::RecordEvent(m_machine.front_end(), "Note", title,
                        "the selection does not fit the names buffer", "");
    return IDCANCEL;
  }
  m_paths = *paths;
  m_path = m_paths.front();
  return IDOK;
}

int FileDialog::TakeAnswer(const std::string& answer, const std::string& title) {
  FrontEnd& front_end = m_machine.front_end();
  std::string path = FullPath(answer);
  if (!m_default_ext.empty() && LastComponent(path).find('.') == std::string::npos) {
    path += "." + m_default_ext;
  }
  Result<Entry> entry = Lookup(m_machine, path);
  if (!entry.ok()) {
    return Warn(front_end, m_parent, RefusalText(path, entry.status()), title);
  }
  if (*entry == Entry::Folder) {
    return Warn(front_end, m_parent, path + "\n文件名无效。", title);
  }
  if (m_open && *entry == Entry::Missing && (m_flags & OFN_FILEMUSTEXIST) != 0) {
    return Warn(front_end, m_parent, path + "\n找不到文件。\n请检查文件名是否正确。", title);
  }
  if (!m_open && *entry == Entry::File && (m_flags & OFN_OVERWRITEPROMPT) != 0) {
    bool cancelled = false;
    if (!MayReplace(path, title, &cancelled)) {
      return cancelled ? IDCANCEL : kAskAgain;
    }
  }
  const bool multiple = m_open && (m_flags & OFN_ALLOWMULTISELECT) != 0;
  if (multiple && !FitsNamesBuffer({path}, m_max_file)) {
    detail::RecordEvent(front_end, "Note", title, "the selection does not fit the names buffer",
                        "");
    return IDCANCEL;
  }
  m_path = path;
  m_paths = {path};
  return IDOK;
}

bool FileDialog::MayReplace(const std::string& path, const std::string& title,
                            bool* cancelled) {
  const std::string question = path + " 已存在。\n要替换它吗?";
  const int answer = ShowMessageBox(m_machine.front_end(), OwnerHandle(m_parent),
                                    question.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING);
  *cancelled = answer == 0;
  return answer == IDYES;
}

std::string FileDialog::GetFileName() const { return LastComponent(m_path); }

std::string FileDialog::GetFileExt() const {
  std::string name = GetFileName();
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string BrowseForFolder(Window* owner, const std::string& title,
                            const std::string& initial_folder) {
  return BrowseForFolder(owner, title, initial_folder, BrowseInitialized());
}

std::string BrowseForFolder(Window* owner, const std::string& title,
                            const std::string& initial_folder,
                            const BrowseInitialized& on_initialized) {
  return BrowseForFolderItem(owner, title, initial_folder, on_initialized).path;
}

FolderItem BrowseForFolderItem(Window* owner, const std::string& title,
                               const std::string& initial_folder,
                               const BrowseInitialized& on_initialized) {
  return BrowseForFolderItem(CurrentMachine(), owner, title, initial_folder, on_initialized);
}

FolderItem BrowseForFolderItem(Machine& machine, Window* owner, const std::string& title,
                               const std::string& initial_folder,
                               const BrowseInitialized& on_initialized) {
  FolderBrowserWindow window(title);
  if (on_initialized) {
    on_initialized(window.hwnd());
  }
  FileChoiceRequest request;
  request.kind = "Folder";
  request.title = title;
  request.initial_folder = initial_folder;
  FrontEnd& front_end = machine.front_end();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Result<std::string> choice = front_end.ChooseFile(request);
    if (!choice.ok()) {
      detail::RecordEvent(front_end, "Note", title, choice.status().context(), "");
      return FolderItem();
    }
    if (choice->empty()) {
      return FolderItem();
    }
    // A virtual folder of the shell's tree: chosen, but no place on a drive.
    if (choice->rfind("::{", 0) == 0 && choice->back() == '}') {
      return FolderItem{true, std::string()};
    }
    std::string path = FullPath(*choice);
    // The browser lists only folders that exist, so any other answer is refused.
    Result<Entry> entry = Lookup(machine, path);
    if (entry.ok() && *entry == Entry::Folder) {
      return FolderItem{true, path};
    }
    std::string text = entry.ok() ? path + "\n不是一个文件夹。" : RefusalText(path, entry.status());
    if (Warn(front_end, owner, text, title) == IDCANCEL) {
      return FolderItem();
    }
  }
  detail::RecordEvent(front_end, "Note", title, "no acceptable folder was chosen", "");
  return FolderItem();
}

}  // namespace plat
