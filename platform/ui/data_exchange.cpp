// Dialog data exchange and validation, with the framework's rules of a multibyte build: limits
// count bytes, a failed validation shows the framework's own message over the dialog, puts the
// focus on the control and ends the pass. Loading a text leaves a control alone when it already
// shows that text, so no EN_CHANGE is sent for an unchanged field.
#include "platform/ui/dialog.h"

#include <cctype>
#include <climits>
#include <string>

#include "platform/base/secret_bytes.h"
#include "platform/ui/message_box.h"

namespace plat {
namespace {

// The window of a DDX call, or nullptr when the pass has failed already or there is no control.
Window* Bind(DataExchange& dx, int id) {
  if (dx.failed()) {
    return nullptr;
  }
  dx.set_last_control(id);
  return dx.dialog().GetDlgItem(id);
}

void SetTextIfChanged(Window* control, const std::string& text) {
  if (control->GetWindowText() != text) {
    control->SetWindowText(text);
  }
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The framework's integer scan: blanks, an optional sign, digits, blanks, nothing else.
bool ParseInteger(const std::string& text, int* value) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t digits_start = i;
  long long magnitude = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) {
      return false;
    }
    ++i;
  }
  if (i == digits_start) {
    return false;
  }
  while (i < text.size() && IsSpace(text[i])) {
    ++i;
  }
  if (i != text.size()) {
    return false;
  }
  long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT_MAX || signed_value < INT_MIN) {
    return false;
  }
  *value = static_cast<int>(signed_value);
  return true;
}

void MaxChars(DataExchange& dx, std::size_t size_bytes, int max_bytes) {
  if (dx.failed()) {
    return;
  }
  if (dx.saving()) {
    if (size_bytes > static_cast<std::size_t>(max_bytes < 0 ? 0 : max_bytes)) {
      dx.Fail("Please enter no more than " + std::to_string(max_bytes) + " characters.");
    }
    return;
  }
  Dialog& dialog = dx.dialog();
  if (EditControl* edit = dialog.GetEdit(dx.last_control())) {
    edit->LimitText(max_bytes);
  } else if (ComboBoxControl* combo = dialog.GetComboBox(dx.last_control())) {
    combo->LimitText(max_bytes);
  }
}

// The radio buttons of the group that starts at id, in template order: up to the next control
// that starts a group of its own.
std::vector<ButtonControl*> RadioGroup(Dialog& dialog, int id) {
  std::vector<ButtonControl*> group;
  std::vector<Window*> controls = dialog.Controls();
  bool inside = false;
  for (Window* control : controls) {
    if (!inside) {
      inside = control->id() == id;
    } else if ((control->style() & WS_GROUP) != 0) {
      break;
    }
    if (!inside) {
      continue;
    }
    auto* button = dynamic_cast<ButtonControl*>(control);
    if (button != nullptr && button->IsRadio()) {
      group.push_back(button);
    }
  }
  return group;
}

}  // namespace

void DataExchange::Fail(const std::string& text) {
  std::string caption = m_dialog.GetWindowText();
  ShowMessageBox(m_dialog.front_end(), m_dialog.hwnd(), text.c_str(), caption.c_str(),
                 MB_OK | MB_ICONWARNING);
  if (Window* control = m_dialog.GetDlgItem(m_last_control)) {
    m_dialog.GotoDlgCtrl(control);
  }
  m_failed = true;
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
  Window* control = Bind(dx, id);
  if (control == nullptr) {
    return;
  }
  if (dx.saving()) {
    value = control->GetWindowText();
  } else {
    SetTextIfChanged(control, value);
  }
}

void DDX_Text(DataExchange& dx, int id, SecretBytes& value) {
  Window* control = Bind(dx, id);
  if (control == nullptr) {
    return;
  }
  // The control keeps its own copy; ours lives only for this call and is wiped.
  std::string text = dx.saving() ? control->GetWindowText() : RevealCopy(value);
  if (dx.saving()) {
    value.assign(text.begin(), text.end());
  } else {
    SetTextIfChanged(control, text);
  }
  SecureWipe(&text[0], text.size());
}

void DDX_Text(DataExchange& dx, int id, int& value) {
  Window* control = Bind(dx, id);
  if (control == nullptr) {
    return;
  }
  if (!dx.saving()) {
    SetTextIfChanged(control, std::to_string(value));
    return;
  }
  int parsed = 0;
  if (!ParseInteger(control->GetWindowText(), &parsed)) {
    dx.Fail("Please enter an integer.");
    return;
  }
  value = parsed;
}

void DDV_MaxChars(DataExchange& dx, const std::string& value, int max_bytes) {
  MaxChars(dx, value.size(), max_bytes);
}

void DDV_MaxChars(DataExchange& dx, const SecretBytes& value, int max_bytes) {
  MaxChars(dx, value.size(), max_bytes);
}

void DDX_Check(DataExchange& dx, int id, int& value) {
  Window* control = Bind(dx, id);
  auto* button = dynamic_cast<ButtonControl*>(control);
  if (button == nullptr) {
    return;
  }
  if (dx.saving()) {
    value = button->GetCheck();
  } else {
    // The framework shows an out-of-range value as unchecked.
    button->SetCheck(value >= 0 && value <= 2 ? value : BST_UNCHECKED);
  }
}

void DDX_Radio(DataExchange& dx, int id, int& value) {
  if (Bind(dx, id) == nullptr) {
    return;
  }
  std::vector<ButtonControl*> group = RadioGroup(dx.dialog(), id);
  if (dx.saving()) {
    value = -1;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i]->GetCheck() != BST_UNCHECKED) {
        value = static_cast<int>(i);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    group[i]->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void DDX_CBString(DataExchange& dx, int id, std::string& value) {
  auto* combo = dynamic_cast<ComboBoxControl*>(Bind(dx, id));
  if (combo == nullptr) {
    return;
  }
  if (dx.saving()) {
    value = combo->GetWindowText();
    if (value.empty() && combo->GetCurSel() >= 0) {
      combo->GetLBText(combo->GetCurSel(), &value);
    }
    return;
  }
  // The first item beginning with the value is selected; failing that, an edit field shows the
  // value as it is.
  if (combo->SelectString(-1, value) == CB_ERR && combo->HasEditField()) {
    SetTextIfChanged(combo, value);
  }
}

void DDX_CBIndex(DataExchange& dx, int id, int& value) {
  auto* combo = dynamic_cast<ComboBoxControl*>(Bind(dx, id));
  if (combo == nullptr) {
    return;
  }
  if (dx.saving()) {
    value = combo->GetCurSel();
  } else {
    combo->SetCurSel(value);
  }
}

void DDX_LBIndex(DataExchange& dx, int id, int& value) {
  auto* list = dynamic_cast<ListBoxControl*>(Bind(dx, id));
  if (list == nullptr) {
    return;
  }
  if (dx.saving()) {
    value = list->GetCurSel();
  } else {
    list->SetCurSel(value);
  }
}

}  // namespace plat
