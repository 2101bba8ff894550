// CIconButton: an owner-drawn push button with an icon beside or above its text, a raised or flat
// look, hover highlighting in the flat look and colours of its own. It is bound to a push button
// of a dialog and paints through the memory DC into the GDI raster.
#pragma once

#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"

namespace addressbook {

// The owner-draw request (DRAWITEMSTRUCT as far as the button reads it).
constexpr plat::UINT ODS_SELECTED = 0x0001;
constexpr plat::UINT ODS_DISABLED = 0x0004;
constexpr plat::UINT ODS_FOCUS = 0x0010;

struct DrawItemStruct {
  plat::HDC hdc = nullptr;
  plat::RECT rcItem{0, 0, 0, 0};
  plat::UINT itemState = 0;
};

class CIconButton {
 public:
  CIconButton();
  ~CIconButton();
  CIconButton(const CIconButton&) = delete;
  CIconButton& operator=(const CIconButton&) = delete;

  // Binds to the push button id of dialog (dialog data exchange) and makes it owner-drawn.
  // False when the dialog has no such button.
  bool SubclassDlgItem(int id, plat::Dialog* dialog);
  plat::ButtonControl* button() const { return m_button; }

  // Icon resources of the dialog's module: active, idle (0: the active one for every state), and
  // the size to place them with. Repaints.
  void SetIcons(int active_id, int idle_id, plat::BYTE cx, plat::BYTE cy);
  void SetFlat(plat::BOOL flat);
  plat::BOOL GetFlat() const { return m_flat; }
  // 0: icon left of the text, 1: icon above it; other values are ignored.
  void SetAlign(int align);
  int GetAlign() const { return m_align; }
  void SetShowText(plat::BOOL show);
  plat::BOOL GetShowText() const { return m_show_text; }
  void DrawBorder(plat::BOOL enable) { m_draw_border = enable; }
  void SetFlatFocus(plat::BOOL focus, plat::BOOL repaint = plat::kFalse);
  plat::BOOL GetFlatFocus() const { return m_flat_focus; }
  // No cursor resources exist in this system: -1 (none) is taken, any other id is not loaded.
  plat::BOOL SetButtonCursor(int id);

  void SetActiveBgColor(plat::COLORREF colour, plat::BOOL repaint = plat::kTrue);
  void SetActiveFgColor(plat::COLORREF colour, plat::BOOL repaint = plat::kTrue);
  void SetInactiveBgColor(plat::COLORREF colour, plat::BOOL repaint = plat::kTrue);
  void SetInactiveFgColor(plat::COLORREF colour, plat::BOOL repaint = plat::kTrue);
  void SetDefaultActiveBgColor(plat::BOOL repaint = plat::kTrue);
  void SetDefaultActiveFgColor(plat::BOOL repaint = plat::kTrue);
  void SetDefaultInactiveBgColor(plat::BOOL repaint = plat::kTrue);
  void SetDefaultInactiveFgColor(plat::BOOL repaint = plat::kTrue);
  plat::COLORREF GetActiveBgColor() const { return m_active_bk; }
  plat::COLORREF GetActiveFgColor() const { return m_active_fg; }
  plat::COLORREF GetInactiveBgColor() const { return m_idle_bk; }
  plat::COLORREF GetInactiveFgColor() const { return m_idle_fg; }

  // Paints one draw request.
  void DrawItem(const DrawItemStruct& request);
  // Paints the button as it stands (focus from its dialog, disabled from the control; pressed
  // when asked) into a raster of its size in pixels and keeps it as the last painting.
  std::shared_ptr<plat::Raster> Paint(bool pressed = false);
  const std::shared_ptr<plat::Raster>& last_painting() const { return m_painting; }
  // The button's size in pixels (its template size in dialog units of the 9-point font).
  plat::SIZE PixelSize() const;

  // Mouse tracking of the flat look (nothing happens in the raised look).
  void OnMouseMove(bool inside, bool left_button_down);
  void OnKillFocus();
  void OnCaptureChanged();
  bool hover() const { return m_hover; }
  bool has_capture() const { return m_capture; }

 private:
  void Repaint();
  void DrawEdges(plat::HDC dc, const plat::RECT& r, bool pressed, bool hover);
  void DrawIcon(plat::HDC dc, const plat::RECT& item, plat::RECT* caption, bool pressed,
                bool active, bool disabled, bool has_text);

  plat::Dialog* m_dialog = nullptr;
  plat::ButtonControl* m_button = nullptr;
  bool m_hover = false;
  bool m_capture = false;
  plat::HICON m_active_icon = nullptr;
  plat::HICON m_idle_icon = nullptr;
  plat::BYTE m_icon_cx = 0;
  plat::BYTE m_icon_cy = 0;
  int m_cursor = -1;
  plat::BOOL m_flat = plat::kTrue;
  plat::BOOL m_draw_border = plat::kTrue;
  int m_align = 0;
  plat::BOOL m_show_text = plat::kTrue;
  plat::BOOL m_flat_focus = plat::kFalse;
  plat::COLORREF m_idle_bk;
  plat::COLORREF m_idle_fg;
  plat::COLORREF m_active_bk;
  plat::COLORREF m_active_fg;
  std::shared_ptr<plat::Raster> m_painting;
};

}  // namespace addressbook
