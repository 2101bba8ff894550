// Thread timers and the modal loop for the page's timers.
#include "tools/pagehost/page_loop.h"

#include <algorithm>
#include <limits>

#include "platform/kernel/modal_loop.h"

namespace pagehost {

namespace {

// Clamps to 0 through INT32_MAX before the cast, so -5 ms becomes 0 and 9223372036854775807
// becomes 2147483647 rather than wrapping.
plat::UINT Milliseconds(std::int64_t value) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<plat::UINT>(std::clamp<std::int64_t>(value, 0, kMax));
}

}  // namespace

PageTimers::PageTimers(std::function<void(plat::UINT_PTR)> fire)
    : m_queue(plat::CurrentThreadQueue()), m_fire(std::move(fire)) {
  // The hook captures this, so the destructor must clear it before the object goes away.
  m_queue.SetDispatchHook(plat::WM_TIMER,
                          [this](const plat::MSG& msg) { OnTimer(msg.wParam); });
}

PageTimers::~PageTimers() {
  for (plat::UINT_PTR id : m_pending) {
    m_queue.KillTimer(id);
  }
  if (m_limit_timer != 0) {
    m_queue.KillTimer(m_limit_timer);
  }
  m_queue.SetDispatchHook(plat::WM_TIMER, {});
}

plat::UINT_PTR PageTimers::Start(std::int64_t delay_ms) {
  const plat::UINT_PTR id = m_queue.SetTimer(0, Milliseconds(delay_ms));
  m_pending.insert(id);
  return id;
}

void PageTimers::Stop(plat::UINT_PTR timer_id) {
  if (m_pending.erase(timer_id) != 0) {
    m_queue.KillTimer(timer_id);
  }
}

void PageTimers::OnTimer(plat::UINT_PTR timer_id) {
  // The limit timer only raises the flag; Run's stop condition then ends the loop.
  if (timer_id == m_limit_timer && m_limit_timer != 0) {
    m_queue.KillTimer(m_limit_timer);
    m_limit_timer = 0;
    m_limit_reached = true;
    return;
  }
  // Stopped or already fired ids are ignored; erasing and killing before m_fire makes each timer
  // come due once, even if fire starts or stops timers.
  if (m_pending.erase(timer_id) == 0) {
    return;
  }
  m_queue.KillTimer(timer_id);
  m_fire(timer_id);
}

bool PageTimers::Run(const std::function<bool()>& stop, std::int64_t limit_ms) {
  m_limit_reached = false;
  m_limit_timer = m_queue.SetTimer(0, Milliseconds(limit_ms));
  plat::RunModalLoop(m_queue, [&] { return m_pending.empty() || m_limit_reached || stop(); });
  // The loop may end before the limit timer fires; killing it keeps it from firing later.
  if (m_limit_timer != 0) {
    m_queue.KillTimer(m_limit_timer);
    m_limit_timer = 0;
  }
  return !m_limit_reached;
}

}  // namespace pagehost
