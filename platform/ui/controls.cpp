// CreateControl, and the helpers the controls share (notifying the parent dialog, the order of
// sorted lists).
#include "platform/ui/controls.h"

#include <cstddef>

#include "platform/text/gbk.h"
#include "platform/ui/control_support.h"
#include "platform/ui/dialog.h"

namespace plat {
namespace ui_internal {

LRESULT NotifyParent(const Window& control, Notification notification) {
  // Only a Dialog parent hears notifications; any other parent, or none, gets nothing sent and 0
  // back.
  auto* dialog = dynamic_cast<Dialog*>(control.parent());
  if (dialog == nullptr) {
    return 0;
  }
  // Overwrites whatever id_from the caller set with this control's id.
  notification.id_from = control.id();
  return dialog->SendNotify(notification);
}

bool PersonCanReach(const Window& control) {
  return control.IsWindowEnabled() && control.IsWindowVisible();
}

void SelectInText(int length, int start, int end, int* sel_start, int* sel_end) {
  // Collapses the selection onto its current end, ignoring end: 2..5 becomes 5..5.
  if (start < 0) {
    *sel_start = *sel_end;
    return;
  }
  // Length 10: (8, -1) gives 8..10; (12, 3) clamps start to 10, then orders to 3..10.
  if (end < 0 || end > length) {
    end = length;
  }
  if (start > length) {
    start = length;
  }
  *sel_start = start < end ? start : end;
  *sel_end = start < end ? end : start;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  // Lowered first so "abc" equals "ABC"; bytes compare unsigned, so bytes above 0x7f sort after
  // ASCII.
  std::string la = GbkAsciiLower(a);
  std::string lb = GbkAsciiLower(b);
  std::size_t n = la.size() < lb.size() ? la.size() : lb.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(la[i]);
    auto cb = static_cast<unsigned char>(lb[i]);
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
  }
  if (la.size() == lb.size()) {
    return 0;
  }
  // A prefix sorts first: "ab" before "abc".
  return la.size() < lb.size() ? -1 : 1;
}

}  // namespace ui_internal

namespace {

std::unique_ptr<Window> MakeControl(Window* parent, const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Static: return std::make_unique<StaticControl>(parent, t);
    case ControlKind::Edit: return std::make_unique<EditControl>(parent, t);
    case ControlKind::Button: return std::make_unique<ButtonControl>(parent, t);
    case ControlKind::ComboBox: return std::make_unique<ComboBoxControl>(parent, t);
    case ControlKind::ListBox: return std::make_unique<ListBoxControl>(parent, t);
    case ControlKind::ListView: return std::make_unique<ListViewControl>(parent, t);
    case ControlKind::TreeView: return std::make_unique<TreeViewControl>(parent, t);
    case ControlKind::Progress: return std::make_unique<ProgressControl>(parent, t);
  }
  // Reached for a kind outside the switch; CreateControl then returns nullptr.
  return nullptr;
}

}  // namespace

std::unique_ptr<Window> CreateControl(Window* parent, const ControlTemplate& t) {
  std::unique_ptr<Window> control = MakeControl(parent, t);
  // Every control is built visible and hidden afterwards when the template asks.
  if (control != nullptr && !t.visible) {
    control->ShowWindow(SW_HIDE);
  }
  return control;
}

}  // namespace plat
