// The page's timers on the UI thread's message queue: setTimeout becomes a thread timer, and
// after its scripts the page runs in the thread's modal loop until no timer is left, so a
// control's modal dialog pumps the same queue as in the browser. Everything the page host does
// with the message loop is in this file.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "platform/kernel/message_queue.h"

namespace pagehost {

class PageTimers {
 public:
  // fire runs on the UI thread for each timer that comes due, once (timers are one-shot).
  explicit PageTimers(std::function<void(plat::UINT_PTR timer_id)> fire);
  // Stops the timers still pending.
  ~PageTimers();
  PageTimers(const PageTimers&) = delete;
  PageTimers& operator=(const PageTimers&) = delete;

  // A new one-shot timer; its id (never 0).
  plat::UINT_PTR Start(std::int64_t delay_ms);
  // Stops a pending timer; an id that is not pending is ignored.
  void Stop(plat::UINT_PTR timer_id);
  bool pending() const { return !m_pending.empty(); }

  // Pumps the thread's queue until no timer is pending, stop() holds, WM_QUIT arrives or
  // limit_ms have passed. False when the limit ended it.
  bool Run(const std::function<bool()>& stop, std::int64_t limit_ms);

 private:
  void OnTimer(plat::UINT_PTR timer_id);

  plat::MessageQueue& m_queue;
  std::function<void(plat::UINT_PTR)> m_fire;
  std::set<plat::UINT_PTR> m_pending;
  plat::UINT_PTR m_limit_timer = 0;
  bool m_limit_reached = false;
};

}  // namespace pagehost
