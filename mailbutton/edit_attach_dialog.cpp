// The dialog's handlers. Chosen paths are checked before anything reaches the server: a name
// too long or a comma (the page's lists are comma lists) drops the whole pending list; a
// duplicate skips only that file. (A path that would break the multipart header never gets
// this far: the machine refuses such names, and the exchange refuses them again.)
#include "mailbutton/edit_attach_dialog.h"

#include <algorithm>
#include <cstdint>

#include "mailbutton/dorvik_resources.h"
#include "mailbutton/file_helpers.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_paint.h"

namespace dorvik {
namespace {

constexpr std::size_t kMaxNameBytes = 60;
constexpr plat::DWORD kNamesBufferBytes = 2080;
constexpr int kListStorageItems = 8;
constexpr int kListStorageItemBytes = 160;

int Ask(const std::string& text, const std::string& caption, plat::UINT buttons) {
  return plat::MessageBoxA(nullptr, text.c_str(), caption.c_str(), buttons);
}

// Widths in pixels of texts, measured with a device context of the window that shows them.
class TextMeasure {
 public:
  explicit TextMeasure(plat::Window& window)
      : m_hwnd(window.hwnd()), m_dc(plat::GetDC(m_hwnd)) {}
  ~TextMeasure() { plat::ReleaseDC(m_hwnd, m_dc); }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  int Width(const std::string& text) const {
    plat::SIZE size{0, 0};
    plat::GetTextExtentPoint32A(m_dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

 private:
  plat::HWND m_hwnd;
  plat::HDC m_dc;
};

}  // namespace

CEditAttachDlg::CEditAttachDlg(plat::Window* parent)
    : plat::Dialog(DorvikResources(), kEditAttachDialogId, parent) {}

plat::BOOL CEditAttachDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  if (plat::ListBoxControl* list = GetListBox(kAttachListBox)) {
    list->InitStorage(kListStorageItems, kListStorageItemBytes);
  }
  RefreshAttachList();
  return plat::kTrue;
}

plat::BOOL CEditAttachDlg::OnCommand(int id, plat::UINT code) {
  if (code == plat::BN_CLICKED) {
    switch (id) {
      case kChooseButton: OnChoose(); return plat::kTrue;
      case kRemoveButton: OnRemove(); return plat::kTrue;
      case kAddButton: OnAdd(); return plat::kTrue;
      case kDeleteButton: OnDelete(); return plat::kTrue;
      case kCheckVirusButton: return plat::kTrue;
      default: break;
    }
  }
  if (id == kAttachListBox && code == plat::LBN_DBLCLK) {
    OnDelete();
    return plat::kTrue;
  }
  if (id == kPendingCombo && code == plat::CBN_DROPDOWN) {
    OnComboDropDown();
    return plat::kTrue;
  }
  return plat::Dialog::OnCommand(id, code);
}

void CEditAttachDlg::RefreshAttachList() {
  plat::ListBoxControl* list = GetListBox(kAttachListBox);
  if (list != nullptr) {
    list->ResetContent();
    TextMeasure measure(*list);
    int widest = 0;
    // At the end, so the list's sort style never reorders: item k is record k.
    for (const AttachmentRecord& record : records()) {
      list->InsertString(-1, record.FileName);
      widest = std::max(widest, measure.Width(record.FileName));
    }
    list->SetHorizontalExtent(widest);
  }
  std::int64_t total = 0;  // sizes of several attachments may pass 2 GiB together
  for (const AttachmentRecord& record : records()) {
    if (record.FileSize > 0) {
      total += record.FileSize;
    }
  }
  SetDlgItemText(kTotalLabel, std::to_string(total / 1024) + " K");
}

void CEditAttachDlg::RefillPending() {
  plat::ComboBoxControl* combo = GetComboBox(kPendingCombo);
  if (combo == nullptr) {
    return;
  }
  combo->ResetContent();
  for (const std::string& path : m_pendingFiles) {
    combo->InsertString(-1, path);
  }
  if (!m_pendingFiles.empty()) {
    combo->SetCurSel(0);
  }
}

void CEditAttachDlg::OnComboDropDown() {
  plat::ComboBoxControl* combo = GetComboBox(kPendingCombo);
  if (combo == nullptr) {
    return;
  }
  TextMeasure measure(*combo);
  int widest = 0;
  for (int i = 0; i < combo->GetCount(); ++i) {
    std::string text;
    combo->GetLBText(i, &text);
    widest = std::max(widest, measure.Width(text));
  }
  // The list may widen to show long paths whole, but never past the instruction line.
  combo->SetDroppedWidth(std::min(widest, measure.Width(GetDlgItemText(kNoteLabel))));
}

void CEditAttachDlg::OnChoose() {
  plat::FileDialog dialog(
      true, nullptr, nullptr,
      plat::OFN_ALLOWMULTISELECT | plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT, nullptr);
  dialog.set_max_file(kNamesBufferBytes);
  if (dialog.DoModal() != plat::IDOK) {
    return;
  }
  plat::ListBoxControl* list = GetListBox(kAttachListBox);
  for (const std::string& path : dialog.GetPathNames()) {
    std::string directory;
    std::string name;
    SplitPath(path, directory, name);
    const char* refusal = nullptr;
    if (name.size() > kMaxNameBytes) {
      refusal = "文件名太长，请改名再上传";
    } else if (path.find(',') != std::string::npos) {
      refusal = "文件名里不能带',' 请改名再上传";
    }
    if (refusal != nullptr) {
      Ask(refusal, "", plat::MB_OK);
      m_pendingFiles.clear();
      break;
    }
    bool duplicate = false;
    for (const std::string& pending : m_pendingFiles) {
      duplicate = duplicate || pending == path;
    }
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
      std::string text;
      list->GetText(i, &text);
      duplicate = duplicate || text == path;
    }
    if (duplicate) {
      Ask("同一文件不能重复传送：" + path, "", plat::MB_OK);
      continue;
    }
    m_pendingFiles.push_back(path);
  }
  RefillPending();
}

void CEditAttachDlg::OnRemove() {
  plat::ComboBoxControl* combo = GetComboBox(kPendingCombo);
  int selected = combo != nullptr ? combo->GetCurSel() : -1;
  if (selected < 0) {
    Ask("请在左边选择要移除的项目", "提示", plat::MB_OK);
    return;
  }
  std::string text;
  combo->GetLBText(selected, &text);
  for (auto it = m_pendingFiles.begin(); it != m_pendingFiles.end(); ++it) {
    if (*it == text) {
      m_pendingFiles.erase(it);
      break;
    }
  }
  RefillPending();
  if (!m_pendingFiles.empty()) {
    combo->SetEditSel(0, -1);
  }
}

void CEditAttachDlg::OnAdd() {
  if (m_pendingFiles.empty()) {
    Ask("你未选择要添加的文件！", "提示", plat::MB_OK);
    return;
  }
  std::vector<std::string> pending = m_pendingFiles;
  for (const std::string& path : pending) {
    AddOneFile(path);
  }
  m_pendingFiles.clear();
  RefillPending();
}

void CEditAttachDlg::AddOneFile(const std::string& path) {
  plat::ListBoxControl* list = GetListBox(kAttachListBox);
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    std::string text;
    list->GetText(i, &text);
    if (text == path) {
      if (Ask("该文件已存在！要重复传送吗？", path + " " + text, plat::MB_OKCANCEL) != plat::IDOK) {
        return;
      }
      break;
    }
  }
  m_exchanged = m_exchange.UploadAttachment(path) || m_exchanged;
  RefreshAttachList();
}

void CEditAttachDlg::OnDelete() {
  plat::ListBoxControl* list = GetListBox(kAttachListBox);
  if (list == nullptr) {
    return;
  }
  std::vector<AttachmentRecord> selected;
  for (int item : list->GetSelItems()) {
    if (item >= 0 && static_cast<std::size_t>(item) < records().size()) {
      selected.push_back(records()[static_cast<std::size_t>(item)]);
    }
  }
  for (const AttachmentRecord& record : selected) {
    // Each delete replaces the list; the walk is bounded by the list's length before it, so an
    // answer that keeps adding matching records cannot hold the dialog for ever.
    const std::size_t steps = records().size();
    for (std::size_t position = 0, step = 0; position < records().size() && step < steps;
         ++position, ++step) {
      const AttachmentRecord& here = records()[position];
      if (here.FileAlias == record.FileAlias && here.FileSize == record.FileSize) {
        m_exchanged = m_exchange.DeleteAttachment(static_cast<int>(position)) || m_exchanged;
        RefreshAttachList();
      }
    }
  }
}

}  // namespace dorvik
