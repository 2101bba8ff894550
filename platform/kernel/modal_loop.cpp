// The modal loop over a thread message queue.
#include "platform/kernel/modal_loop.h"

#include <limits>

namespace plat {

ModalEnd RunModalLoop(MessageQueue& queue, const std::function<bool()>& done) {
  return RunModalLoopUntil(queue, done, std::numeric_limits<std::int64_t>::max());
}

ModalEnd RunModalLoopUntil(MessageQueue& queue, const std::function<bool()>& done,
                           std::int64_t deadline_micros) {
  MSG msg;
  while (!done()) {
    switch (queue.GetUntil(&msg, deadline_micros)) {
      case MessageQueue::GetResult::Quit:
        queue.PostQuit(static_cast<int>(msg.wParam));
        return ModalEnd::Quit;
      case MessageQueue::GetResult::TimedOut:
        return ModalEnd::TimedOut;
      case MessageQueue::GetResult::Message:
        queue.Dispatch(msg);
        break;
    }
  }
  return ModalEnd::Done;
}

}  // namespace plat
