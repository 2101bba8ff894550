// What a person does in a dialog, as the front-end hands it over: the action is checked first (the
// control exists, is visible, enabled and of the right kind), then written to the transcript, then
// performed through the control's Person* call, so the transcript shows it before any message box
// or dialog its handlers open.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/tree_path.h"
#include "platform/text/gbk.h"
#include "platform/machine/front_end.h"

namespace plat {
namespace {

// The text of a list view's first column, as a person finds a row.
bool ListViewHasRow(const ListViewControl& list, const std::string& text) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (list.GetItemText(i, 0) == text) {
      return true;
    }
  }
  return false;
}

// The control an action names, typed, with the action as the transcript shows it.
struct ActionTarget {
  Window* control = nullptr;
  EditControl* edit = nullptr;
  ButtonControl* button = nullptr;
  ComboBoxControl* combo = nullptr;
  ListBoxControl* list_box = nullptr;
  ListViewControl* list_view = nullptr;
  TreeViewControl* tree = nullptr;
  HTREEITEM item = nullptr;  // tree actions: the item of the path
  std::string line;          // "<verb> <target> <text>", a password as "***"
};

bool IsTreeItemVerb(const std::string& verb) {
  return verb == "Pick" || verb == "DoubleClick" || verb == "Expand" || verb == "Collapse";
}

// The control an action names and the action's transcript line; false with the reason when
// the target is no control of the dialog.
bool FindTarget(const Dialog& dialog, const UserAction& action, ActionTarget* t,
                std::string* why) {
  int id = 0;
  if (!detail::ParseControlId(action.target, &id)) {
    *why = detail::ActionText(action.verb, action.target, "") + ": \"" + action.target +
           "\" is not a control id";
    return false;
  }
  t->control = dialog.GetDlgItem(id);
  t->edit = dynamic_cast<EditControl*>(t->control);
  const bool secret = t->edit != nullptr && t->edit->IsPassword();
  t->line = detail::ActionText(action.verb, action.target,
                               secret && !action.text.empty() ? "***" : action.text);
  if (t->control == nullptr) {
    *why = t->line + ": the dialog has no control " + action.target;
    return false;
  }
  t->button = dynamic_cast<ButtonControl*>(t->control);
  t->combo = dynamic_cast<ComboBoxControl*>(t->control);
  t->list_box = dynamic_cast<ListBoxControl*>(t->control);
  t->list_view = dynamic_cast<ListViewControl*>(t->control);
  t->tree = dynamic_cast<TreeViewControl*>(t->control);
  return true;
}

// Why an Expect fails ("" when the control shows the text). A password edit's text is never
// quoted, and its copy is wiped.
std::string ExpectRefusal(const UserAction& action, const ActionTarget& t) {
  std::string shown = t.control->GetWindowText();
  if (t.edit != nullptr && t.edit->IsPassword()) {
    const bool same = shown == action.text;
    SecureWipe(&shown[0], shown.size());
    return same ? "" : "the password edit holds another text";
  }
  return shown == action.text ? "" : "control " + action.target + " shows \"" + shown + "\"";
}

std::string NoItemText(const UserAction& action) {
  return "no item \"" + action.text + "\" in control " + action.target;
}

// Why the control cannot take the action's verb or lacks its item; "" when it can. Tree verbs
// have t->item set already.
std::string KindRefusal(const UserAction& action, const ActionTarget& t) {
  const std::string& verb = action.verb;
  const std::string wrong_kind = "control " + action.target + " cannot take \"" + verb + "\"";
  const std::string no_item = NoItemText(action);
  if (verb == "Type") {
    if (t.edit != nullptr) {
      return t.edit->IsReadOnly() ? "edit " + action.target + " is read-only" : "";
    }
    if (t.combo != nullptr) {
      return t.combo->HasEditField() ? "" : "combo box " + action.target + " is a drop-down list";
    }
    return wrong_kind;
  }
  if (verb == "Click") {
    return t.button != nullptr ? "" : wrong_kind;
  }
  if (verb == "Tick" || verb == "Untick") {
    if (t.button == nullptr || (!t.button->IsCheckBox() && !t.button->IsRadio())) {
      return wrong_kind;
    }
    const bool unticks_radio =
        verb == "Untick" && t.button->IsRadio() && t.button->GetCheck() != BST_UNCHECKED;
    return unticks_radio ? "a radio button is unticked only by ticking another" : "";
  }
  if (verb == "Pick" || verb == "PickAlso" || verb == "DoubleClick") {
    if (t.combo != nullptr && verb == "Pick") {
      return t.combo->FindStringExact(-1, action.text) != CB_ERR ? "" : no_item;
    }
    if (t.list_box != nullptr) {
      return t.list_box->FindStringExact(-1, action.text) != LB_ERR ? "" : no_item;
    }
    if (t.list_view != nullptr) {
      return ListViewHasRow(*t.list_view, action.text) ? "" : no_item;
    }
    return t.tree != nullptr && verb != "PickAlso" ? "" : wrong_kind;
  }
  if (verb == "Expand" || verb == "Collapse") {
    if (t.tree == nullptr) {
      return wrong_kind;
    }
    return t.tree->ItemHasChildren(t.item) ? ""
                                           : "item \"" + action.text + "\" has no children";
  }
  if (verb == "Focus") {
    return "";  // any visible, enabled control takes the focus
  }
  if (verb == "Key") {
    return detail::VirtualKeyFromName(action.text) != 0 ? ""
                                                        : "unknown key \"" + action.text + "\"";
  }
  return "unknown action \"" + verb + "\"";
}

// Everything that can refuse an action without changing the dialog: the control, its state and
// kind, the item named. An Expect is complete when this passes.
bool CheckAction(const Dialog& dialog, const UserAction& action, ActionTarget* t,
                 std::string* why) {
  if (!FindTarget(dialog, action, t, why)) {
    return false;
  }
  const std::string control_name = "control " + action.target;
  std::string reason;
  if (action.verb == "Expect") {
    reason = ExpectRefusal(action, *t);
  } else if (!t->control->IsWindowVisible()) {
    reason = control_name + " is hidden";
  } else if (!t->control->IsWindowEnabled()) {
    reason = control_name + " is disabled";
  } else {
    const bool names_tree_item = t->tree != nullptr && IsTreeItemVerb(action.verb);
    if (names_tree_item) {
      t->item = t->tree->FindByPath(SplitTreePath(action.text));
    }
    reason = names_tree_item && t->item == nullptr ? NoItemText(action) : KindRefusal(action, *t);
  }
  if (reason.empty()) {
    return true;
  }
  *why = t->line + ": " + reason;
  return false;
}

// Performs a checked action through the control's Person* call; false (with the reason) when the
// control still refuses it.
bool PerformAction(Dialog& dialog, const UserAction& action, const ActionTarget& t,
                   std::string* why) {
  const std::string& verb = action.verb;
  auto refused = [&]() {
    *why = t.line + ": control " + action.target + " refused it";
    return false;
  };
  if (verb == "Type") {
    bool typed = t.edit != nullptr ? t.edit->PersonType(action.text)
                                   : t.combo->PersonType(action.text);
    return typed ? true : refused();
  }
  if (verb == "Click") {
    return t.button->PersonClick() ? true : refused();
  }
  if (verb == "Tick" || verb == "Untick") {
    int wanted = verb == "Tick" ? BST_CHECKED : BST_UNCHECKED;
    if (t.button->GetCheck() == wanted) {
      return true;
    }
    return t.button->PersonClick() ? true : refused();
  }
  if (verb == "Pick" || verb == "PickAlso") {
    bool also = verb == "PickAlso";
    bool picked = t.combo != nullptr       ? t.combo->PersonPick(action.text)
                  : t.list_box != nullptr  ? t.list_box->PersonPick(action.text, also)
                  : t.list_view != nullptr ? t.list_view->PersonPick(action.text, also)
                                           : t.tree->PersonPick(t.item);
    return picked ? true : refused();
  }
  if (verb == "DoubleClick") {
    // The first click selects; the double-click message then goes through PreTranslateMessage
    // (its hwnd is the control, the item hit is the control's selection), and only when that
    // does not consume it does the control handle it.
    bool clicked = t.list_box != nullptr    ? t.list_box->PersonPick(action.text, false)
                   : t.list_view != nullptr ? t.list_view->PersonPick(action.text, false)
                                            : t.tree->PersonPick(t.item);
    if (!clicked) {
      return refused();
    }
    MSG msg;
    msg.hwnd = t.control->hwnd();
    msg.message = WM_LBUTTONDBLCLK;
    if (dialog.PreTranslateMessage(msg)) {
      return true;
    }
    bool handled = t.list_box != nullptr    ? t.list_box->PersonDoubleClick(action.text)
                   : t.list_view != nullptr ? t.list_view->PersonDoubleClick(action.text)
                                            : t.tree->PersonDoubleClick(t.item);
    return handled ? true : refused();
  }
  if (verb == "Expand" || verb == "Collapse") {
    UINT how = verb == "Expand" ? TVE_EXPAND : TVE_COLLAPSE;
    return t.tree->PersonExpand(t.item, how) ? true : refused();
  }
  if (verb == "Focus") {
    return true;  // the focus came with the action itself
  }
  // Key.
  UINT vk = detail::VirtualKeyFromName(action.text);
  MSG msg;
  msg.hwnd = t.control->hwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  if (dialog.PreTranslateMessage(msg)) {
    return true;
  }
  if (vk == VK_RETURN) {
    int def_id = detail::EnterButtonId(dialog);
    ButtonControl* def_button = dialog.GetButton(def_id);
    if (def_button != nullptr &&
        (!def_button->IsWindowEnabled() || !def_button->IsWindowVisible())) {
      *why = t.line + ": the default button " + std::to_string(def_id) + " is disabled";
      return false;
    }
  }
  dialog.HandleMessage(WM_KEYDOWN, vk, 0);
  return true;
}

// A drag: the client point pressed and the distance the pointer travels.
struct DragPath {
  POINT press{0, 0};
  POINT distance{0, 0};
};

// "Drag X Y DX DY" arrives as target X and text "Y DX DY".
bool ParseDrag(const UserAction& action, DragPath* drag) {
  int values[4];
  std::string rest = action.text + " ";
  if (!detail::ParseControlId(action.target, &values[0])) {
    return false;
  }
  for (int i = 1; i < 4; ++i) {
    const std::size_t space = rest.find(' ');
    if (space == std::string::npos || !detail::ParseControlId(rest.substr(0, space), &values[i])) {
      return false;
    }
    rest.erase(0, space + 1);
  }
  *drag = DragPath{POINT{values[0], values[1]}, POINT{values[2], values[3]}};
  return rest.empty();
}

bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// Controls the mouse passes through to their dialog, as Windows' hit test answers
// HTTRANSPARENT for them: static controls that do not notify, and group boxes.
bool LetsTheMouseThrough(Window& control) {
  constexpr DWORD kStaticNotifies = 0x0100;  // SS_NOTIFY
  if (dynamic_cast<StaticControl*>(&control) != nullptr) {
    return (control.style() & kStaticNotifies) == 0;
  }
  auto* button = dynamic_cast<ButtonControl*>(&control);
  return button != nullptr && (button->style() & 0xF) == BS_GROUPBOX;
}

// The window of the dialog that a mouse message at a screen point reaches: a visible, enabled
// control under it (a disabled one leaves it to the dialog), else the dialog; nullptr when the
// point is outside the dialog, where the message goes to whatever window is there instead.
Window* WindowAtPoint(Dialog& dialog, POINT screen) {
  RECT dialog_rect;
  if (!GetWindowRect(dialog.hwnd(), &dialog_rect) || !Contains(dialog_rect, screen)) {
    return nullptr;
  }
  for (Window* control : dialog.Controls()) {
    RECT rect;
    if (control->IsWindowVisible() && control->IsWindowEnabled() &&
        GetWindowRect(control->hwnd(), &rect) && Contains(rect, screen) &&
        !LetsTheMouseThrough(*control)) {
      return control;
    }
  }
  return &dialog;
}

// One mouse message as the input system delivers it: to the window under the pointer, through
// the dialog's PreTranslateMessage, with the point in that window's client coordinates.
void SendMouse(Dialog& dialog, UINT message, WPARAM buttons, POINT screen) {
  Window* target = WindowAtPoint(dialog, screen);
  if (target == nullptr) {
    return;
  }
  POINT client = screen;
  ScreenToClient(target->hwnd(), &client);
  MSG msg;
  msg.hwnd = target->hwnd();
  msg.message = message;
  msg.wParam = buttons;
  msg.lParam = MAKELPARAM(client.x, client.y);
  if (!dialog.PreTranslateMessage(msg)) {
    target->HandleMessage(message, msg.wParam, msg.lParam);
  }
}

// The pointer travels in steps of at most one pixel on each axis, as a hand moves it, so a window
// that follows its pointer keeps it inside, and one that does not loses it at its edge.
void PerformDrag(Dialog& dialog, const DragPath& drag) {
  POINT start = drag.press;
  ClientToScreen(dialog.hwnd(), &start);
  SendMouse(dialog, WM_LBUTTONDOWN, MK_LBUTTON, start);
  const int steps = std::max(std::abs(drag.distance.x), std::abs(drag.distance.y));
  POINT at = start;
  for (int step = 1; step <= steps && dialog.created(); ++step) {
    at = POINT{start.x + drag.distance.x * step / steps, start.y + drag.distance.y * step / steps};
    SendMouse(dialog, WM_MOUSEMOVE, MK_LBUTTON, at);
  }
  if (dialog.created()) {
    SendMouse(dialog, WM_LBUTTONUP, 0, at);
  }
}

}  // namespace

bool Dialog::ApplyAction(const UserAction& action, std::string* why) {
  if (action.verb == "Wait") {
    return detail::WaitAsScripted(front_end(), action, [this] { return m_ended || !m_created; },
                                  TranscriptCaption(), why);
  }
  if (action.verb == "Close") {
    detail::RecordEvent(front_end(), "Action", TranscriptCaption(), "Close", "done");
    HandleMessage(WM_CLOSE, 0, 0);
    return true;
  }
  if (action.verb == "Drag") {
    const std::string line = detail::ActionText(action.verb, action.target, action.text);
    DragPath drag;
    if (!ParseDrag(action, &drag)) {
      *why = line + ": Drag takes a client point and a distance: X Y DX DY";
      return false;
    }
    RECT client;
    GetClientRect(hwnd(), &client);
    if (!IsWindowVisible() || !Contains(client, drag.press)) {
      *why = line + ": the point is not on the dialog";
      return false;
    }
    detail::RecordEvent(front_end(), "Action", TranscriptCaption(), line, "done");
    PerformDrag(*this, drag);
    return true;
  }
  ActionTarget target;
  if (!CheckAction(*this, action, &target, why)) {
    return false;
  }
  if (action.verb == "Expect") {
    detail::RecordEvent(front_end(), "Action", TranscriptCaption(), target.line, "done");
    return true;
  }
  // A person acting on a control puts the focus on it first.
  target.control->SetFocus();
  detail::RecordEvent(front_end(), "Action", TranscriptCaption(), target.line, "done");
  return PerformAction(*this, action, target, why);
}

}  // namespace plat
