// The progress bar: a position kept inside its range, moved by SetPos or by steps.
#include "platform/ui/controls.h"

namespace plat {

ProgressControl::ProgressControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style) {
  m_text = t.text;
}

void ProgressControl::SetRange32(int low, int high) {
  m_low = low;
  m_high = high;
  SetPos(m_pos);
}

void ProgressControl::GetRange(int* low, int* high) const {
  if (low != nullptr) {
    *low = m_low;
  }
  if (high != nullptr) {
    *high = m_high;
  }
}

int ProgressControl::SetPos(int pos) {
  int previous = m_pos;
  int low = m_low < m_high ? m_low : m_high;
  int high = m_low < m_high ? m_high : m_low;
  m_pos = pos < low ? low : pos > high ? high : pos;
  return previous;
}

int ProgressControl::SetStep(int step) {
  int previous = m_step;
  m_step = step;
  return previous;
}

int ProgressControl::StepIt() {
  int previous = m_pos;
  long long span = static_cast<long long>(m_high) - m_low;
  long long next = static_cast<long long>(m_pos) + m_step;
  if (span > 0 && (next > m_high || next < m_low)) {
    // Past either end the bar starts over from the other one.
    long long offset = (next - m_low) % span;
    if (offset < 0) {
      offset += span;
    }
    next = m_low + offset;
  }
  m_pos = static_cast<int>(span > 0 ? next : m_low);
  return previous;
}

}  // namespace plat
