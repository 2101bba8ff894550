// The open and save-as dialogs and the folder browser over the front-end's file choice. The
// dialog's own checks run on every answer, as the Windows dialog runs them on what a person typed:
// a path the machine cannot resolve, a missing folder, a missing file to open or an existing
// file to replace each put a message box up and ask again.
#include "platform/ui/file_dialog.h"

#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialog_internal.h"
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

// Shows a warning over the dialog; false when nobody answered it (the choice then ends).
bool Warn(Window* owner, const std::string& text, const std::string& title) {
  return MessageBoxA(owner != nullptr ? owner->hwnd() : nullptr, text.c_str(), title.c_str(),
                     MB_OK | MB_ICONWARNING) != 0;
}

enum class Entry { Missing, File, Folder };

// What the machine has at a Windows path; an error for a path it cannot resolve, or whose folder
// is missing (Windows' dialogs refuse both before anything else).
Result<Entry> Lookup(const std::string& windows_path) {
  Machine& machine = CurrentMachine();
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

}  // namespace

FileDialog::FileDialog(bool open, const char* default_ext, const char* file_name, DWORD flags,
                       const char* filter, Window* parent)
    : m_open(open),
      m_default_ext(default_ext != nullptr ? default_ext : ""),
      m_file_name(file_name != nullptr ? file_name : ""),
      m_flags(flags),
      m_filter(filter != nullptr ? filter : ""),
      m_parent(parent) {}

INT_PTR FileDialog::DoModal() {
  FileChoiceRequest request;
  request.kind = m_open ? "Open" : "Save";
  request.title = !m_title.empty() ? m_title : m_open ? "打开" : "另存为";
  request.file_name = m_file_name;
  request.filter = m_filter;
  FrontEnd& front_end = CurrentMachine().front_end();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Result<std::string> choice = front_end.ChooseFile(request);
    if (!choice.ok()) {
      detail::RecordEvent("Note", request.title, choice.status().context(), "");
      return IDCANCEL;
    }
    if (choice->empty()) {
      return IDCANCEL;
    }
    std::string path = FullPath(*choice);
    if (!m_default_ext.empty() && LastComponent(path).find('.') == std::string::npos) {
      path += "." + m_default_ext;
    }
    Result<Entry> entry = Lookup(path);
    if (!entry.ok()) {
      if (!Warn(m_parent, RefusalText(path, entry.status()), request.title)) {
        return IDCANCEL;
      }
      continue;
    }
    if (*entry == Entry::Folder) {
      if (!Warn(m_parent, path + "\n文件名无效。", request.title)) {
        return IDCANCEL;
      }
      continue;
    }
    if (m_open && *entry == Entry::Missing && (m_flags & OFN_FILEMUSTEXIST) != 0) {
      if (!Warn(m_parent, path + "\n找不到文件。\n请检查文件名是否正确。", request.title)) {
        return IDCANCEL;
      }
      continue;
    }
    if (!m_open && *entry == Entry::File && (m_flags & OFN_OVERWRITEPROMPT) != 0) {
      std::string question = path + " 已存在。\n要替换它吗?";
      int answer = MessageBoxA(m_parent != nullptr ? m_parent->hwnd() : nullptr,
                               question.c_str(), request.title.c_str(), MB_YESNO | MB_ICONWARNING);
      if (answer == 0) {
        return IDCANCEL;
      }
      if (answer != IDYES) {
        continue;
      }
    }
    m_path = path;
    return IDOK;
  }
  detail::RecordEvent("Note", request.title, "no acceptable file was chosen", "");
  return IDCANCEL;
}

std::string FileDialog::GetFileName() const { return LastComponent(m_path); }

std::string FileDialog::GetFileExt() const {
  std::string name = GetFileName();
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string BrowseForFolder(Window* owner, const std::string& title) {
  FileChoiceRequest request;
  request.kind = "Folder";
  request.title = title;
  FrontEnd& front_end = CurrentMachine().front_end();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Result<std::string> choice = front_end.ChooseFile(request);
    if (!choice.ok()) {
      detail::RecordEvent("Note", title, choice.status().context(), "");
      return std::string();
    }
    if (choice->empty()) {
      return std::string();
    }
    std::string path = FullPath(*choice);
    // The browser lists only folders that exist, so any other answer is refused.
    Result<Entry> entry = Lookup(path);
    if (entry.ok() && *entry == Entry::Folder) {
      return path;
    }
    std::string text = entry.ok() ? path + "\n不是一个文件夹。" : RefusalText(path, entry.status());
    if (!Warn(owner, text, title)) {
      return std::string();
    }
  }
  detail::RecordEvent("Note", title, "no acceptable folder was chosen", "");
  return std::string();
}

}  // namespace plat
