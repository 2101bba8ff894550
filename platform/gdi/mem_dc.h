// CMemDC: flicker-free painting. Drawing goes into an off-screen bitmap covering the target's clip
// box, copied to the target in one BitBlt when the object goes away; a printer DC is drawn into
// directly.
#pragma once

#include "platform/gdi/gdi.h"

namespace plat {

class CMemDC {
 public:
  // Requires: target is an open DC that outlives this object.
  explicit CMemDC(HDC target);
  ~CMemDC();
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  // Where to draw, in the target's coordinates: the memory DC, or the target itself when printing
  // (or when no off-screen bitmap could be made, so painting still shows, only not flicker-free).
  plat::HDC GetSafeHdc() const { return m_hdc; }
  // True when drawing goes off-screen.
  bool IsMemory() const { return m_memory; }

 private:
  plat::HDC m_target;
  plat::HDC m_hdc;
  plat::HBITMAP m_bitmap = nullptr;
  plat::HGDIOBJ m_old_bitmap = nullptr;
  plat::RECT m_rect{0, 0, 0, 0};
  bool m_memory = false;
};

}  // namespace plat
