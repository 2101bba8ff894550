// The off-screen painting helper shared by the progress bar and the icon buttons.
#include "platform/gdi/mem_dc.h"

namespace plat {

CMemDC::CMemDC(plat::HDC target) : m_target(target), m_hdc(target) {
  if (plat::IsPrinting(target) != plat::kFalse) {
    return;
  }
  plat::GetClipBox(target, &m_rect);
  const int width = m_rect.right - m_rect.left;
  const int height = m_rect.bottom - m_rect.top;
  plat::HDC memory = plat::CreateCompatibleDC(target);
  plat::HBITMAP bitmap =
      memory != nullptr ? plat::CreateCompatibleBitmap(target, width, height) : nullptr;
  if (bitmap == nullptr) {
    // An empty clip box or an exhausted handle table: draw straight to the target instead of
    // into a DC with nothing selected, which would lose the painting.
    if (memory != nullptr) {
      plat::DeleteDC(memory);
    }
    return;
  }
  m_old_bitmap = plat::SelectObject(memory, bitmap);
  plat::SetWindowOrgEx(memory, m_rect.left, m_rect.top, nullptr);
  m_hdc = memory;
  m_bitmap = bitmap;
  m_memory = true;
}

CMemDC::~CMemDC() {
  if (!m_memory) {
    return;
  }
  plat::BitBlt(m_target, m_rect.left, m_rect.top, m_rect.right - m_rect.left,
               m_rect.bottom - m_rect.top, m_hdc, m_rect.left, m_rect.top, plat::SRCCOPY);
  if (m_old_bitmap != nullptr) {
    plat::SelectObject(m_hdc, m_old_bitmap);
  }
  plat::DeleteObject(m_bitmap);
  plat::DeleteDC(m_hdc);
}

}  // namespace plat
