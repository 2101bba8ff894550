// Painting and mouse tracking of the icon button.
#include "addressbook/pickers/icon_button.h"

#include <algorithm>

#include "platform/gdi/mem_dc.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/load_icon.h"

namespace addressbook {
namespace {

using plat::COLORREF;
using plat::HDC;
using plat::RECT;


// The brush is deleted right after use, so each fill leaves no GDI object behind.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  plat::HBRUSH brush = plat::CreateSolidBrush(colour);
  plat::FillRect(dc, &r, brush);
  plat::DeleteObject(brush);
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
  plat::HBRUSH brush = plat::CreateSolidBrush(colour);
  plat::FrameRect(dc, &r, brush);
  plat::DeleteObject(brush);
}

// Left and top in one colour, bottom and right in another, one pixel wide.
void Edge(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
  // The top row stops one pixel short of the right, and the left column one pixel short of the
  // bottom, so the bottom and right strokes own the corners. For r {0,0,10,5} the fills are
  // {0,0,9,1}, {0,0,1,4}, {0,4,10,5} and {9,0,10,5}.
  Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, top_left);
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

}  // namespace

// Both states start in the system button colours until a setter changes them.
CIconButton::CIconButton()
    : m_idle_bk(plat::GetSysColor(plat::COLOR_BTNFACE)),
      m_idle_fg(plat::GetSysColor(plat::COLOR_BTNTEXT)),
      m_active_bk(plat::GetSysColor(plat::COLOR_BTNFACE)),
      m_active_fg(plat::GetSysColor(plat::COLOR_BTNTEXT)) {}

// The idle icon may be the same handle as the active one, when SetIcons got idle_id 0, so it is
// destroyed only if it differs.
CIconButton::~CIconButton() {
  if (m_active_icon != nullptr) {
    plat::DestroyIcon(m_active_icon);
  }
  if (m_idle_icon != nullptr && m_idle_icon != m_active_icon) {
    plat::DestroyIcon(m_idle_icon);
  }
}

// Fails and changes nothing for a missing control, a check box or a radio button. On success,
// later setters can load icons and repaint.
bool CIconButton::SubclassDlgItem(int id, plat::Dialog* dialog) {
  plat::ButtonControl* button = dialog->GetButton(id);
  if (button == nullptr || button->IsCheckBox() || button->IsRadio()) {
    return false;
  }
  // The control keeps its push-button style, so the dialog still finds its default button;
  // the painting is this object's.
  m_dialog = dialog;
  m_button = button;
  return true;
}

void CIconButton::SetIcons(int active_id, int idle_id, plat::BYTE cx, plat::BYTE cy) {
  // Needs SubclassDlgItem first, since the icons load from the dialog's resources.
  if (m_dialog == nullptr) {
    return;
  }
  // The old handles are released under the same sharing rule as in the destructor before the new
  // ones replace them.
  if (m_idle_icon != nullptr && m_idle_icon != m_active_icon) {
    plat::DestroyIcon(m_idle_icon);
  }
  if (m_active_icon != nullptr) {
    plat::DestroyIcon(m_active_icon);
  }
  m_active_icon = plat::LoadIconResource(m_dialog->resources(), active_id);
  // An idle_id of 0 makes the idle state reuse the active icon.
  m_idle_icon = idle_id != 0 ? plat::LoadIconResource(m_dialog->resources(), idle_id)
                             : m_active_icon;
  m_icon_cx = cx;
  m_icon_cy = cy;
  Repaint();
}

void CIconButton::SetFlat(plat::BOOL flat) {
  m_flat = flat;
  Repaint();
}

// 0 puts the icon left of the text and 1 puts it above, as DrawIcon reads the value; any other
// value is ignored.
void CIconButton::SetAlign(int align) {
  if (align == 0 || align == 1) {
    m_align = align;
    Repaint();
  }
}

void CIconButton::SetShowText(plat::BOOL show) {
  m_show_text = show;
  Repaint();
}

void CIconButton::SetFlatFocus(plat::BOOL focus, plat::BOOL repaint) {
  m_flat_focus = focus;
  if (repaint) {
    Repaint();
  }
}

plat::BOOL CIconButton::SetButtonCursor(int id) {
  m_cursor = -1;
  return id == -1 ? plat::kTrue : plat::kFalse;
}

// Each expansion gives a setter that stores the colour and repaints on request, plus a SetDefault
// variant that restores the named system colour.
#define VEXA_COLOUR_SETTERS(Name, member, sys)                          \
  void CIconButton::Set##Name(COLORREF colour, plat::BOOL repaint) {   \
    member = colour;                                                    \
    if (repaint) {                                                      \
      Repaint();                                                        \
    }                                                                   \
  }                                                                     \
  void CIconButton::SetDefault##Name(plat::BOOL repaint) {             \
    Set##Name(plat::GetSysColor(sys), repaint);                         \
  }
VEXA_COLOUR_SETTERS(ActiveBgColor, m_active_bk, plat::COLOR_BTNFACE)
VEXA_COLOUR_SETTERS(ActiveFgColor, m_active_fg, plat::COLOR_BTNTEXT)
VEXA_COLOUR_SETTERS(InactiveBgColor, m_idle_bk, plat::COLOR_BTNFACE)
VEXA_COLOUR_SETTERS(InactiveFgColor, m_idle_fg, plat::COLOR_BTNTEXT)
#undef VEXA_COLOUR_SETTERS

plat::SIZE CIconButton::PixelSize() const {
  // The size comes from the dialog template, in dialog units mapped to pixels. Without a matching
  // control entry it is 0 by 0, and Paint then draws nothing.
  if (m_button == nullptr || m_dialog == nullptr) {
    return plat::SIZE{0, 0};
  }
  for (const plat::ControlTemplate& t : m_dialog->dialog_template().controls) {
    if (t.id == m_button->id()) {
      const plat::RECT size =
          plat::MapDialogUnits(m_dialog->dialog_template(), plat::RECT{0, 0, t.cx, t.cy});
      return plat::SIZE{size.right, size.bottom};
    }
  }
  return plat::SIZE{0, 0};
}

// Builds the state flags that a pressed, disabled or focused owner-drawn button would get. It then
// draws into a new raster and keeps that raster in m_painting, replacing the last one.
std::shared_ptr<plat::Raster> CIconButton::Paint(bool pressed) {
  const plat::SIZE size = PixelSize();
  if (size.cx <= 0 || size.cy <= 0) {
    return nullptr;
  }
  auto surface = std::make_shared<plat::Raster>(size.cx, size.cy);
  HDC dc = plat::CreateSurfaceDC(surface);
  DrawItemStruct request;
  request.hdc = dc;
  request.rcItem = RECT{0, 0, size.cx, size.cy};
  if (pressed) {
    request.itemState |= ODS_SELECTED;
  }
  if (!m_button->IsWindowEnabled()) {
    request.itemState |= ODS_DISABLED;
  }
  if (m_dialog->focus() == m_button) {
    request.itemState |= ODS_FOCUS;
  }
  DrawItem(request);
  plat::DeleteDC(dc);
  m_painting = surface;
  return surface;
}

void CIconButton::Repaint() {
  // Before the dialog is created there is nothing to paint, so setters called early only store
  // their values.
  if (m_button != nullptr && m_dialog != nullptr && m_dialog->created()) {
    Paint();
  }
}

// When pressed, a non-flat button gets a single shadow frame, and a flat one gets a sunken edge if
// m_draw_border is set. When not pressed, a non-flat button gets two raised rings, and a flat one
// gets an edge only while hovered with m_draw_border set.
void CIconButton::DrawEdges(HDC dc, const RECT& r, bool pressed, bool hover) {
  const COLORREF shadow = plat::GetSysColor(plat::COLOR_BTNSHADOW);
  const COLORREF highlight = plat::GetSysColor(plat::COLOR_BTNHIGHLIGHT);
  if (pressed) {
    if (!m_flat) {
      Frame(dc, r, shadow);
    } else if (m_draw_border) {
      Edge(dc, r, shadow, highlight);
    }
    return;
  }
  if (!m_flat) {
    Edge(dc, r, highlight, plat::GetSysColor(plat::COLOR_3DDKSHADOW));
    Edge(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
         plat::GetSysColor(plat::COLOR_3DLIGHT), shadow);
  } else if (hover && m_draw_border) {
    Edge(dc, r, highlight, shadow);
  }
}

void CIconButton::DrawIcon(HDC dc, const RECT& item, RECT* caption, bool pressed, bool active,
                           bool disabled, bool has_text) {
  const int width = item.right - item.left;
  const int height = item.bottom - item.top;
  int x = item.left;
  int y = item.top;
  // Align 0 centres the icon vertically; with text, it also puts the icon 3 pixels from the left
  // and moves the caption past it. Align 1 centres it horizontally; with text, it moves the
  // caption below it. For example, width 40 and m_icon_cx 16 without text give x = left + 12.
  if (m_align == 0) {
    if (!has_text) {
      x += (width - m_icon_cx) / 2;
    } else {
      x += 3;
      caption->left += m_icon_cx + 3;
    }
    y += (height - m_icon_cy) / 2;
  } else {
    x += (width - m_icon_cx) / 2;
    if (!has_text) {
      y += (height - m_icon_cy) / 2;
    } else {
      caption->top += m_icon_cy;
    }
  }
  // The one-pixel shift down and right makes the content look pushed in.
  if (pressed) {
    ++x;
    ++y;
  }
  plat::DrawState(dc, active ? m_active_icon : m_idle_icon, x, y,
                  disabled ? plat::DSS_DISABLED : plat::DSS_NORMAL);
}

void CIconButton::DrawItem(const DrawItemStruct& request) {
  plat::CMemDC mem(request.hdc);
  HDC dc = mem.GetSafeHdc();
  const bool pressed = (request.itemState & ODS_SELECTED) != 0;
  const bool focused = (request.itemState & ODS_FOCUS) != 0;
  const bool disabled = (request.itemState & ODS_DISABLED) != 0;
  // Hovered or pressed counts as active, both for the colours and for the choice of icon.
  const bool active = m_hover || pressed;
  RECT item = request.rcItem;

  // The black focus frame takes the outer pixel, so everything else is drawn one pixel inside it.
  if (!m_flat && focused) {
    Frame(dc, item, plat::RGB(0, 0, 0));
    item = RECT{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1};
  }
  Fill(dc, item, active ? m_active_bk : m_idle_bk);
  DrawEdges(dc, item, pressed, m_hover);

  const std::string text = m_show_text && m_button != nullptr ? m_button->GetWindowText() : "";
  RECT caption = item;
  // Runs before the text is placed, so the caption rectangle already excludes the icon.
  if (m_active_icon != nullptr) {
    DrawIcon(dc, item, &caption, pressed, active, disabled, !text.empty());
  }
  if (!text.empty()) {
    if (pressed) {
      caption = RECT{caption.left + 1, caption.top + 1, caption.right + 1, caption.bottom + 1};
    }
    plat::SIZE extent{0, 0};
    plat::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent);
    // The text is centred in what is left of the caption. A caption from 19 to 60 with text 21
    // wide gives left = 19 + (41 - 21) / 2 = 29.
    const int left = caption.left + (caption.right - caption.left - extent.cx) / 2;
    const int top = caption.top + (caption.bottom - caption.top - extent.cy) / 2;
    RECT centred{left, top, left + extent.cx, top + extent.cy};
    plat::SetBkMode(dc, plat::TRANSPARENT);
    plat::SetTextColor(dc, disabled ? plat::GetSysColor(plat::COLOR_GRAYTEXT)
                                    : active ? m_active_fg : m_idle_fg);
    plat::DrawTextA(dc, text.c_str(), -1, &centred, plat::DT_SINGLELINE);
  }
  // Flat buttons show the dotted focus rectangle only when m_flat_focus is set.
  if (focused && (!m_flat || m_flat_focus)) {
    RECT focus{item.left + 3, item.top + 3, item.right - 3, item.bottom - 3};
    plat::DrawFocusRect(dc, &focus);
  }
}

void CIconButton::OnMouseMove(bool inside, bool left_button_down) {
  // Only flat buttons track hover.
  if (!m_flat) {
    return;
  }
  // With the left button held, moving onto a button that is not already hovered does nothing, so a
  // press started elsewhere does not light it.
  if (left_button_down && !m_hover) {
    return;
  }
  // Entering sets hover and capture once. Leaving clears hover but keeps capture while the left
  // button is down, dropping it on a move with the button up.
  if (!m_capture && inside && m_dialog != nullptr) {
    m_hover = true;
    m_capture = true;
    Repaint();
  } else if (m_capture && !inside) {
    if (m_hover) {
      m_hover = false;
      Repaint();
    }
    if (!left_button_down) {
      m_capture = false;
    }
  }
}

void CIconButton::OnKillFocus() {
  // Losing focus ends a flat button's hover look.
  if (m_flat && m_hover) {
    m_hover = false;
    Repaint();
  }
}

void CIconButton::OnCaptureChanged() {
  if (m_hover) {
    m_capture = false;
    Repaint();
  }
}

}  // namespace addressbook
