// Static controls: a label keeps its text; a bitmap or icon static names its resource in the
// template's text.
#include "platform/ui/controls.h"

#include <cstdlib>

namespace plat {

StaticControl::StaticControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style) {
  m_text = t.text;
  DWORD type = t.style & 0x1F;
  if (type == SS_BITMAP || type == SS_ICON) {
    m_image_id = std::atoi(t.text.c_str());
  }
}

}  // namespace plat
