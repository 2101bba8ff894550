// CGradientProgressCtrl: the update dialog's progress bar. Its filled part is a colour gradient
// spread over the whole client width, optionally captioned with the percentage.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

namespace plat {
class ProgressControl;
}

namespace vexaclient {

class CGradientProgressCtrl {
 public:
  // A control of the given client size; range 0..100, step 10, position 0, red to blue on the
  // button-face colour, white text, no percentage.
  CGradientProgressCtrl(int client_width, int client_height);

  // Makes the bar the face of a progress control of a dialog (the update dialog's control
  // 1005): from then on the range and the position are also set on the control, as the
  // framework's progress class passes them to its window. control must outlive this object.
  void SubclassControl(plat::ProgressControl* control) { m_control = control; }
  plat::ProgressControl* control() const { return m_control; }

  // Stores both bounds and moves the position to lower; the control gets the range as two
  // 16-bit halves (PBM_SETRANGE).
  void SetRange(int lower, int upper);
  // Stores the position; the control gets it too (PBM_SETPOS) and repaints.
  void SetPos(int position);
  void SetCaption(const std::string& caption) { m_caption = caption; }
  void SetStartColour(plat::COLORREF colour) { m_start_colour = colour; }
  void SetEndColour(plat::COLORREF colour) { m_end_colour = colour; }
  void SetBkColour(plat::COLORREF colour) { m_bk_colour = colour; }
  void SetTextColour(plat::COLORREF colour) { m_text_colour = colour; }
  void ShowPercent(bool show) { m_show_percent = show; }

  int GetPos() const { return m_pos; }
  int GetLower() const { return m_lower; }
  int GetUpper() const { return m_upper; }
  int GetStep() const { return m_step; }

  // WM_PAINT: paints the client area through paint_dc (the DC BeginPaint gave).
  void OnPaint(plat::HDC paint_dc) const;
  // WM_ERASEBKGND: reports the background erased without touching it, so painting never flickers.
  plat::BOOL OnEraseBkgnd(plat::HDC) const { return plat::kTrue; }

  // The filled width for the current position: position / upper of the client width, held to
  // 0..width (the lower bound does not enter, as in the control's original painting).
  int BarWidth() const;

 private:
  void DrawGradient(plat::HDC dc, const plat::RECT& client, int bar_width) const;

  int m_width;
  int m_height;
  std::string m_caption;
  int m_lower = 0;
  int m_upper = 100;
  int m_step = 10;
  int m_pos = 0;
  plat::COLORREF m_start_colour = plat::RGB(255, 0, 0);
  plat::COLORREF m_end_colour = plat::RGB(0, 0, 255);
  plat::COLORREF m_bk_colour;
  plat::COLORREF m_text_colour = plat::RGB(255, 255, 255);
  bool m_show_percent = false;
  plat::ProgressControl* m_control = nullptr;
};

}  // namespace vexaclient
