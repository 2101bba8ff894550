// The edit control: a GBK text with a byte limit (the multibyte edit counts bytes and never cuts
// a two-byte character), a selection, read-only and password styles. A password edit wipes every
// text it lets go of.
#include "platform/ui/controls.h"

#include <cstddef>
#include <utility>

#include "platform/base/secret_bytes.h"
#include "platform/text/gbk.h"
#include "platform/ui/control_support.h"

namespace plat {
namespace {

constexpr int kDefaultLimit = 30000;

}  // namespace

EditControl::EditControl(Window* parent, const ControlTemplate& t) : Window(parent, t.id, t.style) {
  m_text = GbkCut(t.text, static_cast<std::size_t>(m_limit));
}

EditControl::~EditControl() {
  if (IsPassword() && !m_text.empty()) {
    SecureWipe(m_text.data(), m_text.size());
  }
}

void EditControl::SetWindowText(const std::string& text) {
  // The limit stops typing only: a program's text goes in whole, as on Windows, so that data
  // exchange can still see and refuse an over-long value.
  std::string cut = text;
  if (IsPassword() && !m_text.empty()) {
    SecureWipe(m_text.data(), m_text.size());
  }
  m_text = std::move(cut);
  m_sel_start = 0;
  m_sel_end = 0;
  // Windows sends EN_CHANGE for a program's change as well; handlers rely on it.
  NotifyParentCommand(EN_CHANGE);
}

void EditControl::LimitText(int bytes) { m_limit = bytes > 0 ? bytes : kDefaultLimit; }

void EditControl::SetReadOnly(bool read_only) {
  ModifyStyle(read_only ? 0 : ES_READONLY, read_only ? ES_READONLY : 0);
}

void EditControl::SetSel(int start, int end) {
  ui_internal::SelectInText(static_cast<int>(m_text.size()), start, end, &m_sel_start,
                            &m_sel_end);
}

void EditControl::GetSel(int* start, int* end) const {
  if (start != nullptr) {
    *start = m_sel_start;
  }
  if (end != nullptr) {
    *end = m_sel_end;
  }
}

void EditControl::ReplaceSel(const std::string& text) {
  std::size_t start = static_cast<std::size_t>(m_sel_start);
  std::size_t end = static_cast<std::size_t>(m_sel_end);
  std::size_t kept = m_text.size() - (end - start);
  std::size_t limit = static_cast<std::size_t>(m_limit);
  std::size_t room = limit > kept ? limit - kept : 0;
  std::string inserted = GbkCut(text, room);
  std::string next = m_text.substr(0, start) + inserted + m_text.substr(end);
  if (IsPassword() && !m_text.empty()) {
    SecureWipe(m_text.data(), m_text.size());
  }
  m_text = std::move(next);
  m_sel_start = m_sel_end = static_cast<int>(start + inserted.size());
  NotifyParentCommand(EN_CHANGE);
}

LRESULT EditControl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_KEYDOWN || (wparam != VK_BACK && wparam != VK_DELETE)) {
    return Window::HandleMessage(message, wparam, lparam);
  }
  if (IsReadOnly()) {
    return 0;
  }
  if (m_sel_start == m_sel_end) {
    // The character beside the caret, never half of a two-byte one.
    const auto caret = static_cast<std::size_t>(m_sel_start);
    std::size_t before = 0;
    for (std::size_t i = 0; i < caret; i += GbkCharLength(m_text, i)) {
      before = i;
    }
    if (wparam == VK_BACK) {
      if (caret == 0) {
        return 0;
      }
      m_sel_start = static_cast<int>(before);
    } else {
      if (caret >= m_text.size()) {
        return 0;
      }
      m_sel_end = static_cast<int>(caret + GbkCharLength(m_text, caret));
    }
  }
  ReplaceSel(std::string());
  return 0;
}

void EditControl::OnFocusChange(FocusChange change) {
  NotifyParentCommand(change == FocusChange::Gained ? EN_SETFOCUS : EN_KILLFOCUS);
}

bool EditControl::PersonType(const std::string& text) {
  if (!ui_internal::PersonCanReach(*this) || IsReadOnly()) {
    return false;
  }
  SetFocus();
  std::string cut = GbkCut(text, static_cast<std::size_t>(m_limit));
  if (IsPassword() && !m_text.empty()) {
    SecureWipe(m_text.data(), m_text.size());
  }
  m_text = std::move(cut);
  m_sel_start = m_sel_end = static_cast<int>(m_text.size());
  NotifyParentCommand(EN_CHANGE);
  return true;
}

}  // namespace plat
