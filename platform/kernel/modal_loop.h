// The loop a modal dialog or a wait on the UI thread runs: it pumps the thread's queue until the
// caller's condition holds or WM_QUIT arrives, as the dialog manager's modal loop does.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/kernel/message_queue.h"

namespace plat {

enum class ModalEnd {
  Done,  // the condition held
  Quit,  // WM_QUIT came first; it was posted again for the thread's outer loop
  TimedOut,  // the deadline came first (RunModalLoopUntil)
};

// Takes and dispatches messages (waiting with GetMessage when none is ready) until done() is
// true, checking it before each message. A WM_QUIT ends the loop and is posted again with its
// exit code, so that every loop down to the thread's own sees it, as Windows' modal loops do.
// Requires: called on queue's owner thread; something (a hook, a timer, another thread) will
// make done() true or post WM_QUIT, else the loop waits for ever.
ModalEnd RunModalLoop(MessageQueue& queue, const std::function<bool()>& done);

// RunModalLoop that gives up when the queue clock's monotonic time reaches deadline_micros
// (MessageQueue::NowMicros) before done() holds: a person who waits only so long.
ModalEnd RunModalLoopUntil(MessageQueue& queue, const std::function<bool()>& done,
                           std::int64_t deadline_micros);

}  // namespace plat
