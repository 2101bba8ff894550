// Painting of the gradient progress bar.
#include "channel/gradient_progress_ctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/gdi/mem_dc.h"
#include "platform/ui/controls.h"

namespace vexaclient {
namespace {

// The brush is created and deleted on every call, so none outlives the fill.
void FillSolid(plat::HDC dc, const plat::RECT& rect, plat::COLORREF colour) {
  plat::HBRUSH brush = plat::CreateSolidBrush(colour);
  plat::FillRect(dc, &rect, brush);
  plat::DeleteObject(brush);
}

}  // namespace

// Negative sizes become 0. The background colour is read once, here, and later changes only
// through SetBkColour.
CGradientProgressCtrl::CGradientProgressCtrl(int client_width, int client_height)
    : m_width(std::max(client_width, 0)),
      m_height(std::max(client_height, 0)),
      m_bk_colour(plat::GetSysColor(plat::COLOR_BTNFACE)) {}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
  // Resetting the position to lower makes the next paint show an empty bar, because OnPaint treats
  // a position at or below lower as empty.
  m_pos = lower;
  if (m_control != nullptr) {
    // PBM_SETRANGE carries each bound in one 16-bit half of its parameter.
    m_control->SetRange32(lower & 0xFFFF, upper & 0xFFFF);
    m_control->SetPos(lower);
  }
}

void CGradientProgressCtrl::SetPos(int position) {
  // The position is not held to the range; OnPaint and BarWidth deal with out-of-range values.
  m_pos = position;
  if (m_control != nullptr) {
    m_control->SetPos(position);
  }
}

int CGradientProgressCtrl::BarWidth() const {
  // For example, position 50 of upper 100 on a width of 255 gives 127.5, which is cut to 127.
  // Position -5 with upper 0 gives negative infinity, which returns 0.
  const double width = static_cast<double>(m_pos) / m_upper * m_width;
  // A range below zero makes the ratio negative or infinite; converting that to int is undefined,
  // so hold it to the client width first.
  if (!(width > 0)) {
    return 0;
  }
  return static_cast<int>(std::min(width, static_cast<double>(m_width)));
}

void CGradientProgressCtrl::OnPaint(plat::HDC paint_dc) const {
  const plat::RECT client{0, 0, m_width, m_height};
  // At either bound or beyond, the whole client area is button face, without text and without
  // m_bk_colour. So 100 of 100 looks empty.
  if (m_pos <= m_lower || m_pos >= m_upper) {
    FillSolid(paint_dc, client, plat::GetSysColor(plat::COLOR_BTNFACE));
    return;
  }
  {
    // The inner scope ends the memory DC before the text is drawn, so the percentage goes straight
    // onto paint_dc over the copied gradient.
    plat::CMemDC memory(paint_dc);
    DrawGradient(memory.GetSafeHdc(), client, BarWidth());
  }
  if (m_show_percent) {
    char percent[64];
    // The lower bound is ignored here, and %.0f rounds the value, so 50 of 100 reads "50%".
    std::snprintf(percent, sizeof(percent), "%.0f%%", m_pos * 100.0 / m_upper);
    const std::string text = m_caption + percent;
    plat::RECT rect = client;
    plat::SetTextColor(paint_dc, m_text_colour);
    plat::SetBkMode(paint_dc, plat::TRANSPARENT);
    plat::DrawTextA(paint_dc, text.c_str(), static_cast<int>(text.size()), &rect,
                    plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  }
}

void CGradientProgressCtrl::DrawGradient(plat::HDC dc, const plat::RECT& client,
                                         int bar_width) const {
  const int red = plat::GetRValue(m_end_colour) - plat::GetRValue(m_start_colour);
  const int green = plat::GetGValue(m_end_colour) - plat::GetGValue(m_start_colour);
  const int blue = plat::GetBValue(m_end_colour) - plat::GetBValue(m_start_colour);
  // Each band moves the steepest channel by exactly one step. Red to blue has a largest difference
  // of 255, so there are 255 bands.
  const int bands = std::max({std::abs(red), std::abs(green), std::abs(blue)});
  // With equal colours nothing is drawn, not even the background, so the memory bitmap is copied
  // as it was.
  if (bands == 0) {
    return;
  }
  // Bands are spread over the client width rather than the bar width, so a pixel's colour does not
  // change as the bar grows. For example, 300 pixels over 255 bands gives about 1.18 pixels per
  // band.
  const double band_width = static_cast<double>(client.right - client.left) / bands;
  const double red_step = static_cast<double>(red) / bands;
  const double green_step = static_cast<double>(green) / bands;
  const double blue_step = static_cast<double>(blue) / bands;
  for (int i = 0; i < bands; ++i) {
    // Band edges are truncated, and the bottom reaches one row past the client area.
    const plat::RECT band{static_cast<plat::LONG>(i * band_width), client.top,
                          static_cast<plat::LONG>((i + 1) * band_width), client.bottom + 1};
    const auto channel = [i](plat::BYTE start, double step) {
      // start + i*step is truncated. For example, red from 255 with a step of -1 gives 215 at i =
      // 40.
      return static_cast<plat::BYTE>(static_cast<int>(start + i * step));
    };
    FillSolid(dc, band,
              plat::RGB(channel(plat::GetRValue(m_start_colour), red_step),
                        channel(plat::GetGValue(m_start_colour), green_step),
                        channel(plat::GetBValue(m_start_colour), blue_step)));
    // The band that crosses bar_width is drawn whole, then the rest is filled with m_bk_colour.
    // For example, bar width 2 stops after band 2 (pixels 2 to 3), leaving 3 pixels of gradient.
    if (band.right > bar_width) {
      FillSolid(dc, plat::RECT{band.right, client.top, client.right, client.bottom}, m_bk_colour);
      return;
    }
  }
}

}  // namespace vexaclient
