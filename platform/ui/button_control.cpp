// Buttons: push buttons, check boxes and radio buttons. An automatic radio button checks itself
// and unchecks the other radio buttons of its group: the sibling controls from the nearest
// WS_GROUP control before it up to the next control with WS_GROUP, in tab order.
#include "platform/ui/controls.h"

#include <cstddef>
#include <vector>

#include "platform/ui/control_support.h"
#include "platform/ui/window_registry.h"

namespace plat {
namespace {

constexpr DWORD kTypeMask = 0xF;
constexpr DWORD kThreeState = 0x5;
constexpr DWORD kAutoThreeState = 0x6;

}  // namespace

ButtonControl::ButtonControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style) {
  m_text = t.text;
}

bool ButtonControl::IsCheckBox() const {
  DWORD type = style() & kTypeMask;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == kThreeState ||
         type == kAutoThreeState;
}

bool ButtonControl::IsRadio() const {
  DWORD type = style() & kTypeMask;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool ButtonControl::PersonClick() {
  if (!ui_internal::PersonCanReach(*this)) {
    return false;
  }
  SetFocus();
  DWORD type = style() & kTypeMask;
  if (type == BS_AUTOCHECKBOX) {
    m_check = m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  } else if (type == kAutoThreeState) {
    m_check = (m_check + 1) % 3;
  } else if (type == BS_AUTORADIOBUTTON && parent() != nullptr) {
    std::vector<Window*> siblings = ui_internal::ChildWindows(parent());
    std::size_t self = 0;
    while (self < siblings.size() && siblings[self] != this) {
      ++self;
    }
    std::size_t first = self < siblings.size() ? self : 0;
    while (first > 0 && (siblings[first]->style() & WS_GROUP) == 0) {
      --first;
    }
    for (std::size_t i = first; i < siblings.size(); ++i) {
      if (i > first && (siblings[i]->style() & WS_GROUP) != 0) {
        break;
      }
      auto* radio = dynamic_cast<ButtonControl*>(siblings[i]);
      if (radio != nullptr && radio != this && radio->IsRadio()) {
        radio->SetCheck(BST_UNCHECKED);
      }
    }
    m_check = BST_CHECKED;
  } else if (type == BS_AUTORADIOBUTTON) {
    m_check = BST_CHECKED;
  }
  NotifyParentCommand(BN_CLICKED);
  return true;
}

}  // namespace plat
