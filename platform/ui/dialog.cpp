// Dialogs made from templates, their message handling and the runs (modal and modeless) in which
// the front-end acts; the actions themselves are in dialog_actions.cpp.
#include "platform/ui/dialog.h"

#include <cstdio>
#include <utility>

#include "platform/base/secret_bytes.h"
#include "platform/kernel/modal_loop.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/dialog_units.h"
#include "platform/machine/front_end.h"
#include "platform/ui/property_sheet.h"

namespace plat {
namespace detail {
namespace {

// Windows that a handler destroyed while one of them may still be on the stack.
thread_local int t_action_depth = 0;
// The outermost ActionScope creates this list and its destructor frees it. Outside any scope it is
// null, and RetireWindow then deletes at once.
thread_local std::vector<std::unique_ptr<Window>>* t_retired = nullptr;

}  // namespace

// Matches without regard to case, so "esc" and "ESCAPE" both give VK_ESCAPE. A name not in the
// table gives 0.
UINT VirtualKeyFromName(const std::string& name) {
  struct Key {
    const char* name;
    UINT vk;
  };
  static const Key kKeys[] = {
      {"Enter", VK_RETURN}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
      {"Delete", VK_DELETE}, {"Tab", VK_TAB},      {"F5", VK_F5},         {"Space", VK_SPACE},
      {"Backspace", VK_BACK},
  };
  for (const Key& key : kKeys) {
    if (GbkEqualsNoCase(name, key.name)) {
      return key.vk;
    }
  }
  return 0;
}

// Joins the non-empty parts with single spaces: ("Type", "202", "12") gives "Type 202 12", and
// ("Wait", "", "") gives "Wait".
std::string ActionText(const std::string& verb, const std::string& target,
                       const std::string& text) {
  std::string line = verb;
  if (!target.empty()) {
    line += " " + target;
  }
  if (!text.empty()) {
    line += " " + text;
  }
  return line;
}

// A failure to record does not stop the run; it is reported on stderr with the text converted from
// GBK to UTF-8.
void RecordEvent(FrontEnd& front_end, const std::string& kind, const std::string& caption,
                 const std::string& text, const std::string& answer) {
  Status status = front_end.Record({kind, caption, text, answer});
  if (!status.ok()) {
    std::fprintf(stderr, "front-end: recording %s \"%s\": %s\n", kind.c_str(),
                 GbkToUtf8(text).c_str(), status.ToString().c_str());
  }
}

// A result without a name is written in decimal, for example 42 as "42".
std::string DialogResultName(int result) {
  switch (result) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    case ID_WIZFINISH: return "ID_WIZFINISH";
    default: return std::to_string(result);
  }
}

// Accepts an optional sign followed by 1 to 9 digits. The digit limit keeps the value below 10^9,
// so it cannot overflow an int. "", "+" and "1 2" are rejected, and *id is left unchanged on
// failure.
bool ParseControlId(const std::string& text, int* id) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size() || text.size() - i > 9) {
    return false;
  }
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    value = value * 10 + (text[i] - '0');
  }
  *id = negative ? -value : value;
  return true;
}

// Inside an action, a handler of this window may still be on the stack, so deletion waits until
// the outermost ActionScope ends. Outside any action, the window is destroyed at once.
void RetireWindow(std::unique_ptr<Window> window) {
  if (t_action_depth == 0 || t_retired == nullptr) {
    window.reset();
    return;
  }
  t_retired->push_back(std::move(window));
}

// Nested scopes share one list; only the outermost scope creates it.
ActionScope::ActionScope() {
  if (t_action_depth++ == 0) {
    t_retired = new std::vector<std::unique_ptr<Window>>();
  }
}

// t_retired is cleared and the depth is back to 0 before the list is freed. A window retired while
// the list is being destroyed is therefore deleted directly instead of being added to the dying
// list.
ActionScope::~ActionScope() {
  if (--t_action_depth == 0) {
    std::unique_ptr<std::vector<std::unique_ptr<Window>>> retired(t_retired);
    t_retired = nullptr;
    retired.reset();
  }
}

// Runs everything pending, then peeks without removing anything, so a WM_QUIT stays queued for
// outer loops as well. Returns true only when a quit is next.
bool PumpThreadQueue() {
  MessageQueue& queue = CurrentThreadQueue();
  queue.PumpUntilIdle();
  MSG msg;
  return queue.Peek(&msg, PM_NOREMOVE) && msg.message == WM_QUIT;
}

// With no target, "Wait" runs until the dialog ends, and reaching kWaitForEndLimitMs is a failure.
// With a number, such as "Wait 500", it runs up to that many milliseconds and succeeds whether or
// not the dialog ended. A text after the number is rejected.
bool WaitAsScripted(FrontEnd& front_end, const UserAction& action,
                    const std::function<bool()>& ended, const std::string& caption,
                    std::string* why) {
  const std::string line = ActionText(action.verb, action.target, action.text);
  int limit_ms = kWaitForEndLimitMs;
  const bool until_end = action.target.empty();
  if (!until_end && (!ParseControlId(action.target, &limit_ms) || limit_ms < 0 ||
                     !action.text.empty())) {
    *why = line + ": Wait takes a number of milliseconds or nothing";
    return false;
  }
  RecordEvent(front_end, "Action", caption, line, "done");
  MessageQueue& queue = CurrentThreadQueue();
  // The multiplication is done in 64 bits because a 9-digit millisecond count times 1000 does not
  // fit in an int.
  const std::int64_t deadline = queue.NowMicros() + static_cast<std::int64_t>(limit_ms) * 1000;
  // A quit is posted again by the loop; the run that called us sees it at its next pump.
  if (RunModalLoopUntil(queue, ended, deadline) == ModalEnd::TimedOut && until_end) {
    *why = line + ": the dialog did not end by itself within " +
           std::to_string(limit_ms / 1000) + " s";
    return false;
  }
  return true;
}

// The low four style bits hold the button's type, so check boxes and radios are not push buttons.
bool IsPushButton(const ButtonControl* button) {
  const DWORD type = button->style() & 0xF;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// A focused push button takes Enter; otherwise the default id does, which is IDOK when the
// template marks none.
int EnterButtonId(const Dialog& dialog) {
  auto* focused = dynamic_cast<ButtonControl*>(dialog.focus());
  return focused != nullptr && IsPushButton(focused) ? focused->id() : dialog.GetDefID();
}

// Searches in template order. When no control is an enabled, visible tab stop, the focus is left
// as it was.
void FocusFirstTabStop(Dialog& dialog) {
  for (Window* control : dialog.Controls()) {
    if ((control->style() & WS_TABSTOP) != 0 && control->IsWindowEnabled() &&
        control->IsWindowVisible()) {
      dialog.GotoDlgCtrl(control);
      return;
    }
  }
}

}  // namespace detail

namespace {

constexpr LRESULT kHasDefId = 0x534B;  // DC_HASDEFID in the high word of DM_GETDEFID's answer

// Lets the constructor take the style before any template lookup. A missing template gives 0 here,
// and DoModal or Create then reports the missing template.
DWORD TemplateStyle(const ResourceModule& resources, int template_id) {
  const DialogTemplate* t = resources.FindDialog(template_id);
  return t != nullptr ? t->style : 0;
}

// The dialog manager's keys: Enter presses the focused push button or else the default one,
// Escape is Cancel, Tab moves to the next tab stop; other keys go to the focused control.
LRESULT HandleDialogKey(Dialog& dialog, UINT vk) {
  // When no button has the id, the command is still sent, so OnOK runs even without an OK control.
  if (vk == VK_RETURN) {
    int id = detail::EnterButtonId(dialog);
    ButtonControl* button = dialog.GetButton(id);
    if (button != nullptr && (!button->IsWindowEnabled() || !button->IsWindowVisible())) {
      return 0;  // a disabled default button ignores Enter, as on Windows
    }
    dialog.SendCommand(id, BN_CLICKED);
    return 0;
  }
  // Only a disabled Cancel blocks Escape. A missing Cancel still sends IDCANCEL, so OnCancel ends
  // the dialog.
  if (vk == VK_ESCAPE) {
    ButtonControl* cancel = dialog.GetButton(IDCANCEL);
    if (cancel != nullptr && !cancel->IsWindowEnabled()) {
      return 0;
    }
    dialog.SendCommand(IDCANCEL, BN_CLICKED);
    return 0;
  }
  std::vector<Window*> controls = dialog.Controls();
  // The search starts after the focused control and wraps around. With one tab stop, it ends back
  // on the focused control itself. With no controls, the loop does not run, so there is no modulo
  // by zero.
  if (vk == VK_TAB) {
    std::size_t start = controls.size();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i] == dialog.focus()) {
        start = i;
      }
    }
    for (std::size_t n = 1; n <= controls.size(); ++n) {
      Window* next = controls[(start + n) % controls.size()];
      if ((next->style() & WS_TABSTOP) != 0 && next->IsWindowEnabled() &&
          next->IsWindowVisible()) {
        dialog.GotoDlgCtrl(next);
        break;
      }
    }
    return 0;
  }
  // The key goes to the focused control only when that control belongs to this dialog; otherwise
  // the answer is 0.
  for (Window* control : controls) {
    if (control == dialog.focus()) {
      return control->HandleMessage(WM_KEYDOWN, vk, 0);
    }
  }
  return 0;
}

// The dialog manager converts a control's corner and its size each on its own, so a control's
// right edge is its left edge plus its converted width.
RECT ControlRect(const DialogTemplate& dialog, const ControlTemplate& control) {
  const RECT corner = MapDialogUnits(dialog, RECT{control.x, control.y, control.cx, control.cy});
  // For example, a converted corner of 12,8 with a converted size of 40,14 gives RECT{12, 8, 52,
  // 22}.
  return RECT{corner.left, corner.top, corner.left + corner.right, corner.top + corner.bottom};
}

}  // namespace

Dialog::Dialog(Machine& machine, const ResourceModule& resources, int template_id, Window* parent)
    : Window(parent, template_id, TemplateStyle(resources, template_id)),
      m_machine(machine),
      m_resources(resources) {}

// Binds the dialog to CurrentMachine() at construction, not when it runs.
Dialog::Dialog(const ResourceModule& resources, int template_id, Window* parent)
    : Dialog(CurrentMachine(), resources, template_id, parent) {}

FrontEnd& Dialog::front_end() const { return m_machine.front_end(); }

Dialog::~Dialog() = default;

// Can run again on the same object for a second DoModal or Create; the old controls and the run's
// state are reset first.
bool Dialog::CreateFromTemplate() {
  const DialogTemplate* t = m_resources.FindDialog(id());
  if (t == nullptr) {
    return false;
  }
  for (auto& control : m_controls) {
    // Retired rather than deleted, because this may run inside an action whose handler belongs to
    // one of these controls.
    detail::RetireWindow(std::move(control));
  }
  m_controls.clear();
  m_template = t;
  ModifyStyle(style(), t->style);
  // A new window: where the layer puts every dialog, on top of the others, not topmost.
  ModifyStyleEx(ex_style(), 0);
  set_window_rect(MapDialogUnits(*t, RECT{0, 0, t->cx, t->cy}));
  BringToTop();
  SetWindowText(t->caption);
  m_focus = nullptr;
  m_def_id = 0;
  // A control that CreateControl returns null for is skipped, so GetDlgItem never finds it.
  for (const ControlTemplate& control_template : t->controls) {
    std::unique_ptr<Window> control = CreateControl(this, control_template);
    if (control == nullptr) {
      continue;
    }
    control->set_window_rect(ControlRect(*t, control_template));
    auto* button = dynamic_cast<ButtonControl*>(control.get());
    // The first default push button in template order sets the default id; any later ones are
    // ignored.
    if (m_def_id == 0 && button != nullptr && button->IsDefault()) {
      m_def_id = control_template.id;
    }
    m_controls.push_back(std::move(control));
  }
  m_created = true;
  m_ended = false;
  // Clearing the end state here lets an object that already ended start a fresh run.
  m_result = 0;
  return true;
}

// Runs the steps in order: create, OnInitDialog, OnShow, WM_SHOWWINDOW, open the view, then loop.
// Each turn of the loop pumps the thread and then takes one front-end action until EndDialog.
INT_PTR Dialog::DoModal() {
  if (!CreateFromTemplate()) {
    detail::RecordEvent(front_end(), "Note", "", "dialog template " + std::to_string(id()) +
                                        " is missing from " + m_resources.name(), "");
    return -1;
  }
  if (OnInitDialog()) {
    detail::FocusFirstTabStop(*this);
  }
  if (m_ended) {
    // Ended during its initialisation: never shown, so the front-end is not asked.
    DestroyWindow();
    return m_result;
  }
  OnShow();
  HandleMessage(WM_SHOWWINDOW, kTrue, 0);
  DialogView view{FrontEndKind(), id(), GetWindowText()};
  Status opened = front_end().OpenDialog(view);
  // A refused view cancels the dialog before any action, and the loop below exits at once.
  if (!opened.ok()) {
    detail::RecordEvent(front_end(), "Note", view.caption, opened.context(), "");
    EndDialog(IDCANCEL);
  }
  while (!m_ended) {
    if (detail::PumpThreadQueue() && !m_ended) {
      detail::RecordEvent(front_end(), "Note", GetWindowText(), "the thread is quitting", "");
      EndDialog(IDCANCEL);
    }
    // Checked again because a timer or posted message run during the pump may have ended the
    // dialog.
    if (m_ended) {
      break;
    }
    // Refreshed each turn because a handler may have changed the caption.
    view.caption = GetWindowText();
    Result<UserAction> action = front_end().NextAction(view);
    if (!action.ok()) {
      detail::RecordEvent(front_end(), "Note", view.caption, action.status().context(), "");
      EndDialog(IDCANCEL);
      break;
    }
    ApplyOrCancel(*action, view.caption);
  }
  // Recorded for every run that reached the loop, including one cancelled because the view was
  // refused.
  detail::RecordEvent(front_end(), "DialogEnd", GetWindowText(), std::to_string(id()),
                      detail::DialogResultName(m_result));
  DestroyWindow();
  return m_result;
}

// Unlike DoModal, a dialog ended during OnInitDialog is neither destroyed nor marked open, so
// DestroyWindow records no end for it.
BOOL Dialog::Create() {
  if (!CreateFromTemplate()) {
    return kFalse;
  }
  if (OnInitDialog()) {
    detail::FocusFirstTabStop(*this);
  }
  if (m_ended) {
    return kTrue;
  }
  OnShow();
  HandleMessage(WM_SHOWWINDOW, kTrue, 0);
  DialogView view{FrontEndKind(), id(), GetWindowText()};
  Status opened = front_end().OpenDialog(view);
  if (!opened.ok()) {
    // A modeless dialog stays open whatever the script expected; the transcript says so.
    detail::RecordEvent(front_end(), "Note", view.caption, opened.context(), "");
  }
  m_open_modeless = true;
  return kTrue;
}

void Dialog::RunFrontEndActions() {
  if (!m_created || m_ended) {
    return;
  }
  while (true) {
    // On a quit, the loop stops without recording an end unless the dialog had already ended, and
    // the dialog stays open for its owner.
    if (detail::PumpThreadQueue() || m_ended || !m_created) {
      break;  // a quitting thread leaves its modeless dialogs to their owner
    }
    DialogView view{FrontEndKind(), id(), GetWindowText()};
    Result<UserAction> action = front_end().NextAction(view);
    if (!action.ok()) {
      return;  // nothing more for this dialog now: it stays open for its owner
    }
    ApplyOrCancel(*action, view.caption);
  }
  if (m_ended) {
    detail::RecordEvent(front_end(), "DialogEnd", GetWindowText(), std::to_string(id()),
                        detail::DialogResultName(m_result));
    // Cleared so that a later DestroyWindow does not record the same end again.
    m_open_modeless = false;
  }
}

// The scope closes before the Note and EndDialog, so windows retired during the action are freed
// right after it.
void Dialog::ApplyOrCancel(const UserAction& action, const std::string& caption) {
  std::string why;
  bool applied;
  {
    detail::ActionScope scope;
    applied = ApplyAction(action, &why);
  }
  if (!applied) {
    detail::RecordEvent(front_end(), "Note", caption, why, "");
    EndDialog(IDCANCEL);
  }
}

// A modeless dialog's end is recorded here only when RunFrontEndActions has not already recorded
// it.
void Dialog::DestroyWindow() {
  if (m_open_modeless) {
    // The person sees a modeless dialog go, whether it ended or its owner closed it.
    detail::RecordEvent(front_end(), "DialogEnd", GetWindowText(), std::to_string(id()),
                        m_ended ? detail::DialogResultName(m_result) : "closed");
    m_open_modeless = false;
  }
  // Its timers die with the window, as on Windows; the object may be run again.
  CurrentThreadQueue().KillWindowTimers(hwnd());
  // Cleared first so the focus never points at a retired control.
  m_focus = nullptr;
  for (auto& control : m_controls) {
    detail::RetireWindow(std::move(control));
  }
  m_controls.clear();
  // A false m_created makes RunFrontEndActions return at once.
  m_created = false;
}

// Only sets flags. The modal and modeless loops test m_ended after the current handler returns.
void Dialog::EndDialog(int result) {
  m_ended = true;
  m_result = result;
}

// Linear search in template order; with duplicate ids, such as several IDC_STATIC controls, the
// first one wins.
Window* Dialog::GetDlgItem(int id) const {
  for (const auto& control : m_controls) {
    if (control->id() == id) {
      return control.get();
    }
  }
  return nullptr;
}

EditControl* Dialog::GetEdit(int id) const { return dynamic_cast<EditControl*>(GetDlgItem(id)); }
ButtonControl* Dialog::GetButton(int id) const {
  return dynamic_cast<ButtonControl*>(GetDlgItem(id));
}
ComboBoxControl* Dialog::GetComboBox(int id) const {
  return dynamic_cast<ComboBoxControl*>(GetDlgItem(id));
}
ListBoxControl* Dialog::GetListBox(int id) const {
  return dynamic_cast<ListBoxControl*>(GetDlgItem(id));
}
ListViewControl* Dialog::GetListView(int id) const {
  return dynamic_cast<ListViewControl*>(GetDlgItem(id));
}
TreeViewControl* Dialog::GetTreeView(int id) const {
  return dynamic_cast<TreeViewControl*>(GetDlgItem(id));
}
ProgressControl* Dialog::GetProgress(int id) const {
  return dynamic_cast<ProgressControl*>(GetDlgItem(id));
}
StaticControl* Dialog::GetStatic(int id) const {
  return dynamic_cast<StaticControl*>(GetDlgItem(id));
}

// The pointers stay valid until CreateFromTemplate or DestroyWindow retires the controls.
std::vector<Window*> Dialog::Controls() const {
  std::vector<Window*> controls;
  controls.reserve(m_controls.size());
  for (const auto& control : m_controls) {
    controls.push_back(control.get());
  }
  return controls;
}

// A missing control reads as "".
std::string Dialog::GetDlgItemText(int id) const {
  Window* control = GetDlgItem(id);
  return control != nullptr ? control->GetWindowText() : std::string();
}

void Dialog::SetDlgItemText(int id, const std::string& text) {
  if (Window* control = GetDlgItem(id)) {
    control->SetWindowText(text);
  }
}

// A missing id, or a control that is not a button, reads as 0.
UINT Dialog::IsDlgButtonChecked(int id) const {
  ButtonControl* button = GetButton(id);
  return button != nullptr ? static_cast<UINT>(button->GetCheck()) : 0;
}

void Dialog::CheckDlgButton(int id, UINT check) {
  if (ButtonControl* button = GetButton(id)) {
    button->SetCheck(static_cast<int>(check));
  }
}

// A null, disabled or hidden control is ignored, and the focus stays where it was.
void Dialog::GotoDlgCtrl(Window* control) {
  if (control == nullptr || !control->IsWindowEnabled() || !control->IsWindowVisible()) {
    return;
  }
  // The dialog manager selects the whole text of an edit that gets the focus this way, before
  // the edit learns that it has the focus.
  if (auto* edit = dynamic_cast<EditControl*>(control)) {
    edit->SetSel(0, -1);
  }
  control->SetFocus();
}

int Dialog::GetDefID() const { return m_def_id != 0 ? m_def_id : IDOK; }

// The old button is turned into a plain push button only if it is still marked default. The new
// one is marked default only if it is a push button, but m_def_id takes the id in either case.
void Dialog::SetDefID(int id) {
  if (ButtonControl* old_button = GetButton(GetDefID())) {
    if (old_button->IsDefault()) {
      old_button->ModifyStyle(0xF, BS_PUSHBUTTON);
    }
  }
  if (ButtonControl* new_button = GetButton(id)) {
    if (detail::IsPushButton(new_button)) {
      new_button->ModifyStyle(0xF, BS_DEFPUSHBUTTON);
    }
  }
  m_def_id = id;
}

// FALSE only when some DDX or DDV call failed the pass through DataExchange::Fail.
BOOL Dialog::UpdateData(BOOL save) {
  DataExchange dx(*this, save != kFalse);
  DoDataExchange(dx);
  return dx.failed() ? kFalse : kTrue;
}

void Dialog::SendCommand(int id, UINT code) { OnCommand(id, code); }

LRESULT Dialog::SendNotify(const Notification& notification) { return OnNotify(notification); }

LRESULT Dialog::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // The low word of wparam is the control id and the high word is the code: 0x000300CA gives
      // id 202 and code 3.
      SendCommand(static_cast<int>(wparam & 0xFFFF), static_cast<UINT>((wparam >> 16) & 0xFFFF));
      return 0;
    case WM_CLOSE:
      // Closing behaves exactly like clicking Cancel, including any OnCancel override.
      SendCommand(IDCANCEL, BN_CLICKED);
      return 0;
    case WM_KEYDOWN:
      return HandleDialogKey(*this, static_cast<UINT>(wparam));
    case DM_GETDEFID:
      // The marker goes in the high word and the default id in the low word.
      return (kHasDefId << 16) | (GetDefID() & 0xFFFF);
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wparam));
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(wparam != 0 ? kTrue : kFalse, static_cast<UINT>(lparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      const UINT flags = static_cast<UINT>(wparam);
      if (message == WM_LBUTTONDOWN) {
        OnLButtonDown(flags, point);
      } else if (message == WM_MOUSEMOVE) {
        OnMouseMove(flags, point);
      } else {
        OnLButtonUp(flags, point);
      }
      return 0;
    }
    default:
      return Window::HandleMessage(message, wparam, lparam);
  }
}

BOOL Dialog::PreTranslateMessage(const MSG& /*msg*/) { return kFalse; }

// Created on the first call with the template's size in pixels, then reused for later calls.
std::shared_ptr<Raster> Dialog::ClientSurface() {
  const DialogTemplate* t = m_resources.FindDialog(id());
  if (m_surface == nullptr && t != nullptr) {
    const RECT size = MapDialogUnits(*t, RECT{0, 0, t->cx, t->cy});
    m_surface = std::make_shared<Raster>(size.right, size.bottom);
  }
  return m_surface;
}

// Loads the members into the controls. TRUE asks the caller to focus the first tab stop.
BOOL Dialog::OnInitDialog() {
  UpdateData(kFalse);
  return kTrue;
}

void Dialog::DoDataExchange(DataExchange& /*dx*/) {}

// Only BN_CLICKED from IDOK or IDCANCEL is handled; every other command answers FALSE.
BOOL Dialog::OnCommand(int id, UINT code) {
  if (code != BN_CLICKED) {
    return kFalse;
  }
  if (id == IDOK) {
    OnOK();
    return kTrue;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return kTrue;
  }
  return kFalse;
}

LRESULT Dialog::OnNotify(const Notification& /*notification*/) { return 0; }

// A failed validation leaves the dialog running, with the focus on the control that failed.
void Dialog::OnOK() {
  if (UpdateData(kTrue)) {
    EndDialog(IDOK);
  }
}

// Ends the dialog without taking any control values into the members.
void Dialog::OnCancel() { EndDialog(IDCANCEL); }

}  // namespace plat
