// Lookups in a library's resource module.
#include "platform/ui/dialog_template.h"

namespace plat {

// Uses find rather than operator[], so looking up an absent id adds nothing and returns nullptr; a
// found pointer refers to the template stored in m_dialogs itself.
const DialogTemplate* ResourceModule::FindDialog(int id) const {
  auto it = m_dialogs.find(id);
  return it != m_dialogs.end() ? &it->second : nullptr;
}

const BitmapResource* ResourceModule::FindBitmap(int id) const {
  auto it = m_bitmaps.find(id);
  return it != m_bitmaps.end() ? &it->second : nullptr;
}

const IconResource* ResourceModule::FindIcon(int id) const {
  auto it = m_icons.find(id);
  return it != m_icons.end() ? &it->second : nullptr;
}

}  // namespace plat
