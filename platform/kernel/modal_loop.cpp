// The modal loop over a thread message queue.
#include "platform/kernel/modal_loop.h"

namespace plat {

ModalEnd RunModalLoop(MessageQueue& queue, const std::function<bool()>& done) {
  MSG msg;
  while (!done()) {
    if (!queue.Get(&msg)) {
      queue.PostQuit(static_cast<int>(msg.wParam));
      return ModalEnd::Quit;
    }
    queue.Dispatch(msg);
  }
  return ModalEnd::Done;
}

}  // namespace plat
